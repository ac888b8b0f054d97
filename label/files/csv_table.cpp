#include "csv_table.h"

#include "carton_range.h"

#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

namespace lk {

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF, no character cut
// off at the end. GB18030 text of Chinese characters almost never is.
bool isValidUtf8(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) more = 1;
        else if (lead == 0xE0) more = 2, low = 0xA0;
        else if (lead == 0xED) more = 2, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) more = 2;
        else if (lead == 0xF0) more = 3, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
        else if (lead == 0xF4) more = 3, high = 0x8F;
        else return false;
        if (i + more >= size) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += more + 1;
    }
    return true;
}

// UTF-16 without a byte order mark: the ASCII characters (digits, commas,
// tabs) of a list each come with a zero byte, on one side only.
std::optional<CsvEncoding> utf16ByItsZeros(const QByteArray& bytes) {
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 4096) / 2;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        if (bytes[2 * i] == 0) ++evenZeros;
        if (bytes[2 * i + 1] == 0) ++oddZeros;
    }
    if (pairs == 0) return std::nullopt;
    if (evenZeros == 0 && oddZeros * 10 >= pairs) return CsvEncoding::Utf16LE;
    if (oddZeros == 0 && evenZeros * 10 >= pairs) return CsvEncoding::Utf16BE;
    return std::nullopt;
}

QString rowPrefix(int row) { return QStringLiteral("装箱单第 %1 行：").arg(row); }
QString tooLarge(const QString& what) { return QStringLiteral("装箱单过大：") + what; }
QString cellTooLong(int row, const TableLimits& limits) {
    return tooLarge(QStringLiteral("第 %1 行有一格超过 %2 个字符").arg(row).arg(limits.cellChars));
}

QString encodingName(CsvEncoding e) {
    switch (e) {
        case CsvEncoding::Utf8: return QStringLiteral("UTF-8");
        case CsvEncoding::Gb18030: return QStringLiteral("GB18030");
        case CsvEncoding::Utf16LE:
        case CsvEncoding::Utf16BE: return QStringLiteral("UTF-16");
    }
    return QString();
}

// ---- Splitting into rows and cells, the same for bytes and for text.

template <typename Text>
constexpr qsizetype kUnitsPerChar = std::is_same_v<Text, QByteArray> ? 4 : 2;

inline const unsigned char* unitsOf(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
inline const char16_t* unitsOf(const QString& s) { return reinterpret_cast<const char16_t*>(s.constData()); }
inline void appendUnit(QByteArray& b, char16_t u) { b.append(static_cast<char>(u)); }
inline void appendUnit(QString& s, char16_t u) { s.append(QChar(u)); }
inline void appendUnits(QByteArray& b, const unsigned char* u, qsizetype n) {
    b.append(reinterpret_cast<const char*>(u), n);
}
inline void appendUnits(QString& s, const char16_t* u, qsizetype n) { s.append(reinterpret_cast<const QChar*>(u), n); }

// Whether a line inside a quoted cell reads as a row of cartons: parted by
// the separator about as often as the rows before it, with a cell that is
// a carton number or range. A cell's own second line ("毛重\n(KG)", an
// address) is not.
bool looksLikeCartonRow(const QString& line, QChar separator, qsizetype widest) {
    const qsizetype separators = line.count(separator);
    if (separators == 0 || separators < widest - 1) return false;
    for (const QString& cell : line.split(separator))
        if (readCartonRange(cell).status == CartonRangeText::Status::Ok) return true;
    return false;
}

// Splits `in` from `from` on into rows and hands each to sink.row(cells,
// row), which keeps them. `sink.decode(units)` gives the text of a line
// inside a quoted cell. Returns the refusal, or an empty text.
template <typename Text, typename Sink>
QString splitCsv(const Text& in, qsizetype from, char16_t separator, const TableLimits& limits, Sink& sink) {
    const auto* p = unitsOf(in);
    const qsizetype size = in.size();
    const qsizetype cellUnits = limits.cellChars * kUnitsPerChar<Text>;
    std::vector<Text> row;
    Text cell;
    bool inQuotes = false;
    bool rowOpen = false;       // something of the current row has been read
    int record = 1;             // the row being read, 1-based
    int quoteRow = 0;           // the row where the open quote opened
    qsizetype columns = 0;      // cells of the current row so far
    qsizetype widest = 0;       // the widest row so far
    qsizetype kept = 0;         // cells kept in all
    qsizetype lineStart = -1;   // inside quotes, after a line break: where that line starts in `cell`
    bool swallowing = false;    // a line inside the open quote read as a row of cartons
    QString error;

    auto endCell = [&] {
        ++columns;
        if (columns > limits.columns) {
            // Empty cells past the last column a list may have are dropped;
            // the spreadsheet's used area can reach further than its text.
            if (cell.isEmpty()) return true;
            error = tooLarge(QStringLiteral("第 %1 行超过 %2 列").arg(record).arg(limits.columns));
            return false;
        }
        if (++kept > limits.cells) {
            error = tooLarge(QStringLiteral("超过 %1 个单元格").arg(limits.cells));
            return false;
        }
        row.push_back(std::move(cell));
        cell = Text();
        return true;
    };
    auto endRow = [&] {
        if (!endCell()) return false;
        if (record > limits.rows) {
            error = tooLarge(QStringLiteral("超过 %1 行").arg(limits.rows));
            return false;
        }
        widest = std::max(widest, columns);
        error = sink.row(row, record);
        row.clear();
        columns = 0;
        rowOpen = false;
        ++record;
        return error.isEmpty();
    };
    // Whether the line of the quoted cell that ends here reads as a row of cartons.
    auto lineEnds = [&] {
        if (lineStart < 0 || swallowing) return;
        const Text line = cell.mid(lineStart);
        swallowing = looksLikeCartonRow(sink.decode(line), QChar(separator), widest);
    };
    const QString swallowed =
        QStringLiteral("引号到后面几行才结束，中间有像箱号行的内容（可能少了一个引号）");

    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = p[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < size && p[i + 1] == u'"') {
                    appendUnit(cell, c);
                    ++i;
                    continue;
                }
                // Closed, but after rows of cartons that it took into one cell.
                lineEnds();
                if (swallowing) return rowPrefix(quoteRow) + swallowed;
                inQuotes = false;
                lineStart = -1;
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                lineEnds();
                appendUnit(cell, c);
                lineStart = cell.size();
            } else {
                appendUnit(cell, c);
            }
            if (cell.size() > cellUnits)
                return lineStart >= 0 ? rowPrefix(quoteRow) + QStringLiteral("引号没有结束") : cellTooLong(quoteRow, limits);
            continue;
        }
        if (c == u'"' && cell.isEmpty()) {
            inQuotes = true;
            quoteRow = record;
            rowOpen = true;
        } else if (c == separator) {
            if (!endCell()) return error;
            rowOpen = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < size && p[i + 1] == u'\n') ++i;
            if (!endRow()) return error;
        } else {
            // The cell's text up to the next separator or line break, at
            // once: a quote inside a cell is text.
            qsizetype end = i + 1;
            while (end < size && p[end] != separator && p[end] != u'\n' && p[end] != u'\r') ++end;
            appendUnits(cell, p + i, end - i);
            i = end - 1;
            rowOpen = true;
            if (cell.size() > cellUnits) return cellTooLong(record, limits);
        }
    }
    // A quote never closed would take every row after it into one cell.
    if (inQuotes) return rowPrefix(quoteRow) + QStringLiteral("引号没有结束");
    if (rowOpen && !endRow()) return error;
    return QString();
}

// ---- Finding the separator.

// Counts the cells of each row of the start of a file.
template <typename Text>
struct RowWidths {
    std::vector<qsizetype> widths;
    QString row(std::vector<Text>& cells, int) {
        widths.push_back(qsizetype(cells.size()));
        return QString();
    }
    QString decode(const Text&) const { return QString(); }
};

// How many rows of the start of the file the separator parts into cells of
// one width, the width most of them have (two cells at least); and how many
// rows the start holds.
template <typename Text>
std::pair<qsizetype, qsizetype> rowsOfOneWidth(const Text& in, qsizetype from, char16_t separator) {
    const Text start = in.mid(from, 64 * 1024);
    RowWidths<Text> widths;
    splitCsv(start, 0, separator, TableLimits{}, widths);
    // The last row may be cut off where the start ends.
    if (start.size() < in.size() - from && !widths.widths.empty()) widths.widths.pop_back();
    std::map<qsizetype, qsizetype> rowsOfWidth;
    qsizetype most = 0;
    for (qsizetype w : widths.widths)
        if (w >= 2) most = std::max(most, ++rowsOfWidth[w]);
    return {most, qsizetype(widths.widths.size())};
}

// The comma, unless the tab or the semicolon parts more rows into one width,
// and at least half the rows and two of them: a semicolon or two in the
// cells of a list of one column part nothing.
template <typename Text>
char16_t findSeparator(const Text& in, qsizetype from) {
    char16_t best = u',';
    qsizetype bestRows = rowsOfOneWidth(in, from, best).first;
    const Text start = in.mid(from, 64 * 1024);
    for (char16_t candidate : {u'\t', u';'}) {
        // Without the character every row is one cell: nothing to part.
        if constexpr (std::is_same_v<Text, QByteArray>) {
            if (!start.contains(static_cast<char>(candidate))) continue;
        } else {
            if (!start.contains(QChar(candidate))) continue;
        }
        const auto [rows, all] = rowsOfOneWidth(in, from, candidate);
        if (rows > bestRows && rows >= 2 && 2 * rows >= all) {
            best = candidate;
            bestRows = rows;
        }
    }
    return best;
}

// ---- Rows of text (UTF-16).

struct TextRows {
    TextTable& table;
    const TableLimits& limits;
    QString row(std::vector<QString>& cells, int record) {
        QStringList out;
        out.reserve(qsizetype(cells.size()));
        for (QString& cell : cells) {
            if (cell.size() > limits.cellChars) return cellTooLong(record, limits);
            out.append(std::move(cell));
        }
        table.rows.push_back(std::move(out));
        return QString();
    }
    QString decode(const QString& line) const { return line; }
};

// ---- Rows of bytes (UTF-8 or GB18030).

// Characters that Chinese lists hold and that GB18030 bytes hardly ever
// spell as UTF-8: the CJK blocks and their punctuation, full-width forms,
// the dashes, quotes and symbols of measures (℃, №, ①, ×, °, ±, ²).
bool isListCharacter(char32_t c) {
    switch (c) {
        case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB5: case 0xB7: case 0xD7: case 0xF7: return true;
        default: break;
    }
    return (c >= 0x2000 && c <= 0x22FF) || (c >= 0x2460 && c <= 0x24FF) || (c >= 0x25A0 && c <= 0x25FF) ||
           (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

struct ByteRows {
    TextTable& table;
    const TableLimits& limits;
    CsvEncoding encoding;           // what the file is read in
    QStringDecoder decoder;
    bool mixed;                     // rows may be of another encoding than the file
    CsvEncoding rowsSeen;           // the encoding of the first row that shows one
    int rowsSeenFrom = 0;           // that row; 0: none yet

    ByteRows(TextTable& t, const TableLimits& l, CsvEncoding e, bool mayBeMixed)
        : table(t),
          limits(l),
          encoding(e),
          decoder(e == CsvEncoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                                         : QStringDecoder("GB18030", QStringDecoder::Flag::Stateless)),
          mixed(mayBeMixed),
          rowsSeen(e) {}

    // Which encoding a row shows: GB18030 when it is not valid UTF-8, UTF-8
    // when it is and reads as list characters with a Chinese one among them
    // (a few GB18030 characters alone, 路 or 梅, are valid UTF-8 as well:
    // "÷"); none for ASCII rows and rows that could be either.
    std::optional<CsvEncoding> rowEncoding(const std::vector<QByteArray>& cells) const {
        bool ascii = true;
        for (const QByteArray& cell : cells) {
            for (char b : cell)
                if (static_cast<unsigned char>(b) >= 0x80) {
                    ascii = false;
                    break;
                }
            if (!ascii) break;
        }
        if (ascii) return std::nullopt;
        for (const QByteArray& cell : cells)
            if (!isValidUtf8(cell.constData(), cell.size())) return CsvEncoding::Gb18030;
        bool listText = false;
        for (const QByteArray& cell : cells) {
            const QString text = QString::fromUtf8(cell);
            for (qsizetype i = 0; i < text.size(); ++i) {
                char32_t c = text[i].unicode();
                if (c < 0x80) continue;
                if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    ++i;
                }
                if (!isListCharacter(c)) return std::nullopt;
                listText = listText || c >= 0x2E80;
            }
        }
        return listText ? std::optional(CsvEncoding::Utf8) : std::nullopt;
    }

    QString row(std::vector<QByteArray>& cells, int record) {
        if (const std::optional<CsvEncoding> seen = mixed ? rowEncoding(cells) : std::nullopt) {
            if (rowsSeenFrom == 0) {
                rowsSeen = *seen;
                rowsSeenFrom = record;
            } else if (*seen != rowsSeen) {
                return rowPrefix(record) + QStringLiteral("编码是 ") + encodingName(*seen) +
                       QStringLiteral("，与第 %1 行（").arg(rowsSeenFrom) + encodingName(rowsSeen) +
                       QStringLiteral("）不同：请把整个文件另存为同一种编码");
            }
        }
        QStringList out;
        out.reserve(qsizetype(cells.size()));
        for (const QByteArray& cell : cells) {
            QString text = decoder.decode(cell);
            if (decoder.hasError()) {
                decoder.resetState();
                return rowPrefix(record) + QStringLiteral("文字不是有效的 ") + encodingName(encoding) +
                       QStringLiteral(" 编码");
            }
            if (text.size() > limits.cellChars) return cellTooLong(record, limits);
            out.append(std::move(text));
        }
        table.rows.push_back(std::move(out));
        return QString();
    }
    QString decode(const QByteArray& line) {
        QString text = decoder.decode(line);
        decoder.resetState();
        return text;
    }
};

}  // namespace

CsvEncoding detectCsvEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) return CsvEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF")) return CsvEncoding::Utf16BE;
    if (bytes.startsWith(kUtf8Bom)) return CsvEncoding::Utf8;
    if (bytes.contains('\0'))
        if (const std::optional<CsvEncoding> utf16 = utf16ByItsZeros(bytes)) return *utf16;
    return isValidUtf8(bytes.constData(), bytes.size()) ? CsvEncoding::Utf8 : CsvEncoding::Gb18030;
}

CsvReadResult readCsvTable(const QByteArray& bytes, const TableLimits& limits, QChar separator) {
    CsvReadResult result;
    if (bytes.size() > limits.fileBytes) {
        result.error = tooLarge(QStringLiteral("文件超过 %1 MB").arg(limits.fileBytes / (1024 * 1024)));
        return result;
    }
    result.encoding = detectCsvEncoding(bytes);
    if (result.encoding == CsvEncoding::Utf16LE || result.encoding == CsvEncoding::Utf16BE) {
        const bool le = result.encoding == CsvEncoding::Utf16LE;
        const bool bom = bytes.startsWith(le ? "\xFF\xFE" : "\xFE\xFF");
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        const QString text = utf16.decode(QByteArrayView(bytes).sliced(bom ? 2 : 0));
        if (utf16.hasError() || bytes.size() % 2 != 0) {
            result.error = QStringLiteral("装箱单文件不是有效的 UTF-16 文字");
            return result;
        }
        const char16_t sep = separator.isNull() ? findSeparator(text, 0) : separator.unicode();
        result.separator = QChar(sep);
        TextRows rows{result.table, limits};
        result.error = splitCsv(text, 0, sep, limits, rows);
    } else {
        // Text has no zero bytes: this is another kind of file under a .csv name.
        if (bytes.contains('\0')) {
            result.error = QStringLiteral("装箱单文件不是文本（CSV）文件：可能是改了扩展名的电子表格");
            return result;
        }
        const qsizetype from = bytes.startsWith(kUtf8Bom) ? kUtf8Bom.size() : 0;
        // A file valid as UTF-8 as a whole has no row of another encoding.
        const bool valid = isValidUtf8(bytes.constData() + from, bytes.size() - from);
        const char16_t sep = separator.isNull() ? findSeparator(bytes, from) : separator.unicode();
        result.separator = QChar(sep);
        ByteRows rows(result.table, limits, result.encoding, !valid);
        result.error = splitCsv(bytes, from, sep, limits, rows);
    }
    if (!result.ok()) result.table = TextTable();
    return result;
}

CsvReadResult readCsvText(const QString& text, const TableLimits& limits) {
    CsvReadResult result;
    result.encoding = CsvEncoding::Utf16LE;
    const char16_t sep = findSeparator(text, 0);
    result.separator = QChar(sep);
    TextRows rows{result.table, limits};
    result.error = splitCsv(text, 0, sep, limits, rows);
    if (!result.ok()) result.table = TextTable();
    return result;
}

}  // namespace lk
