/*
 * Reads CSV bytes into a table of text rows. decodeCsvText picks UTF-8 when the bytes begin with a
 * UTF-8 BOM or are well-formed UTF-8, and GB18030 otherwise. parseCsvText then splits the text
 * into rows and cells, with double-quote quoting; readCsvTable runs the two in that order.
 */
#include "csv_table.h"

#include <QStringDecoder>

namespace lk {

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Whether `bytes` are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF, no character cut
// off at the end. GB18030 text of Chinese characters almost never is.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        // Per UTF-8, leads E0, ED, F0 and F4 narrow the second byte, which keeps out overlong
        // forms, surrogates and values past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) more = 1;
        else if (lead == 0xE0) more = 2, low = 0xA0;
        else if (lead == 0xED) more = 2, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) more = 2;
        else if (lead == 0xF0) more = 3, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
        else if (lead == 0xF4) more = 3, high = 0x8F;
        else return false;
        // The last byte of the sequence sits at i + more. For lead 0xE4 at i = 5 in 7 bytes, that
        // byte would be index 7, so the cut-off character is refused.
        if (i + more >= size) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

CsvEncoding detectCsvEncoding(const QByteArray& bytes) {
    // Empty input passes the check and counts as UTF-8.
    return isValidUtf8(bytes) ? CsvEncoding::Utf8 : CsvEncoding::Gb18030;
}

QString decodeCsvText(const QByteArray& bytes) {
    // A BOM selects UTF-8 even when the rest is not well-formed, and the BOM is cut off before
    // decoding.
    if (bytes.startsWith(kUtf8Bom) || detectCsvEncoding(bytes) == CsvEncoding::Utf8) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8.decode(bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes);
    }
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    return gb.decode(bytes);
}

TextTable parseCsvText(const QString& text) {
    TextTable table;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    bool rowOpen = false;  // something of the current row has been read
    auto endCell = [&] {
        row.append(std::move(cell));
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        table.rows.push_back(std::move(row));
        row.clear();
        rowOpen = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'"') {
                cell += c;
            } else if (i + 1 < size && text[i + 1] == u'"') {
                cell += c;
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        // A quote opens only at the start of a cell; in mid-cell it is kept as a character. Text
        // after a closing quote is appended, so "ab"c gives abc.
        if (c == u'"' && cell.isEmpty()) {
            inQuotes = true;
            rowOpen = true;
        } else if (c == u',') {
            endCell();
            rowOpen = true;
        } else if (c == u'\n' || c == u'\r') {
            // CR LF ends one row, and so does a lone CR or LF. An empty line gives a row with one
            // empty cell.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
            endRow();
        } else {
            cell += c;
            rowOpen = true;
        }
    }
    // A last row with no line end is kept, and an unclosed quote keeps what it read. Text that
    // ends in a line end adds no empty row.
    if (rowOpen || inQuotes) endRow();
    return table;
}

TextTable readCsvTable(const QByteArray& bytes) { return parseCsvText(decodeCsvText(bytes)); }

}  // namespace lk
