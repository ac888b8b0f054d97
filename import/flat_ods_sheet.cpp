/*
 * Reads a flat OpenDocument spreadsheet XML stream into a TextTable. SheetReader walks the tree
 * through nested children callbacks: automatic styles collect the names of hidden table styles,
 * and then the first table whose style is not among them is read row by row. Cell text is built
 * from paragraphs, repeated rows and columns are expanded, and merged ranges are copied downward
 * afterwards. A refusal stores the first message in error_ and unwinds through false returns.
 * TableLimits bounds rows, columns, cells, characters per cell and total characters.
 */
#include "flat_ods_sheet.h"

#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <limits>

namespace lk {

namespace {

// Elements and attributes are matched by namespace URI and local name, so any prefix the file
// binds to these works.
constexpr QStringView kOffice = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView kTable = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QStringView kText = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView kStyle = u"urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr QStringView kCalcExt = u"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// Row groups (an outline) and spans in a cell nest no deeper in a sheet
// LibreOffice writes; deeper is a damaged file.
constexpr int kDeepest = 32;

// The prefix of every refusal caused by a limit in TableLimits.
QString tooLarge(const QString& what) { return QStringLiteral("装箱单过大：") + what; }

// A range merged over several rows: its first cell, and how many rows it spans.
struct Merge {
    int row;  // 1-based
    int column;
    // How many rows the range covers, counting its first row.
    qint64 rows;
};

class SheetReader {
public:
    SheetReader(QIODevice& in, const TableLimits& limits) : xml_(&in), limits_(limits) {}

    // The prolog must reach the root element without a document type, and the root must be
    // office:document. After the root ends, only whitespace may follow. A file with no table at
    // all counts as damaged, while a file whose tables are all hidden gets its own message. The
    // sheet name is set only when the file has more than one table.
    FlatOdsSheet read() {
        // The prolog: a document type could declare entities.
        while (ok() && xml_.readNext() != QXmlStreamReader::StartElement) {
            const auto t = xml_.tokenType();
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                damaged();
        }
        if (ok() && !is(kOffice, u"document")) damaged();
        if (ok()) children([this] {
            if (is(kOffice, u"automatic-styles")) return readStyles();
            if (is(kOffice, u"body")) return children([this] {
                return is(kOffice, u"spreadsheet") ? children([this] { return readSheet(); }) : skip();
            });
            return skip();
        });
        while (ok() && !xml_.atEnd()) {
            const auto t = xml_.readNext();
            if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::Characters) {
                if (!xml_.isWhitespace()) damaged();
            }
        }
        if (ok() && xml_.hasError()) damaged();
        if (ok() && sheets_ == 0) damaged();
        if (ok() && !found_) error_ = QStringLiteral("电子表格没有显示出来的工作表");
        FlatOdsSheet out;
        out.error = error_;
        if (ok()) {
            out.table = std::move(table_);
            if (sheets_ > 1) out.table.sheet = sheetName_;
        }
        return out;
    }

private:
    bool ok() const { return error_.isEmpty(); }
    // Keeps the first message only, and returns false so that callers can write return fail(...).
    bool fail(const QString& message) {
        if (ok()) error_ = message;
        return false;
    }
    bool damaged() { return fail(QStringLiteral("电子表格已损坏或受密码保护，无法读取")); }
    // Compares the current token's namespace URI and local name.
    bool is(QStringView ns, QStringView name) const { return xml_.namespaceUri() == ns && xml_.name() == name; }
    // Views into the reader's text, as QXmlStreamAttributes::value() gives:
    // valid until the reader reads on.
    QStringView attribute(QStringView ns, QStringView name) const {
        for (const QXmlStreamAttribute& a : xml_.attributes())
            if (a.name() == name && a.namespaceUri() == ns) return a.value();
        return QStringView();
    }

    // The current element's repeat or span count: 1 when it has none; 0
    // (and the reading refused) when it is not a whole number from 1 up.
    qint64 count(QStringView ns, QStringView name) {
        const QStringView text = attribute(ns, name);
        if (text.isNull()) return 1;
        bool number = false;
        const qint64 n = text.toLongLong(&number);
        // LibreOffice counts rows and columns far below this; a sheet's
        // rows can be counted up without overflowing.
        if (!number || n < 1 || n > std::numeric_limits<qint32>::max()) {
            damaged();
            return 0;
        }
        return n;
    }

    bool skip() {
        // On success the reader stands on the skipped element's end, which is what children
        // expects after start returns.
        xml_.skipCurrentElement();
        if (xml_.hasError()) return damaged();
        return true;
    }

    // Reads the current element's children: `start` at each child element
    // (it reads the child to its end), `text` at each run of text. False
    // when the reading was refused.
    bool children(const std::function<bool()>& start, const std::function<bool()>& text = {}) {
        // The loop leaves with false once any refusal has been recorded. Any other token, such as
        // EndDocument before the element closes or Invalid, marks the file damaged.
        while (ok()) {
            switch (xml_.readNext()) {
                case QXmlStreamReader::StartElement:
                    if (!start()) return false;
                    break;
                case QXmlStreamReader::EndElement: return true;
                case QXmlStreamReader::Characters:
                    if (text && !text()) return false;
                    break;
                case QXmlStreamReader::Comment:
                case QXmlStreamReader::ProcessingInstruction: break;
                default: return damaged();
            }
        }
        return false;
    }

    bool readStyles() {
        return children([this] {
            // Only style:style elements of family table matter. A table-properties child with
            // table:display false marks that style name as hidden.
            if (!is(kStyle, u"style") || attribute(kStyle, u"family") != u"table") return skip();
            const QString name = attribute(kStyle, u"name").toString();
            return children([this, &name] {
                if (is(kStyle, u"table-properties") && attribute(kTable, u"display") == u"false") hidden_.insert(name);
                return skip();
            });
        });
    }

    bool readSheet() {
        if (!is(kTable, u"table")) return skip();
        ++sheets_;
        // Styles are read in document order, so only hidden styles declared before the table are
        // known here. Later tables are skipped, but they are still counted in sheets_.
        if (found_ || hidden_.contains(attribute(kTable, u"style-name").toString())) return skip();
        found_ = true;
        sheetName_ = attribute(kTable, u"name").toString();
        if (!readRows(0)) return false;
        // Merges run after all rows are read, because a span refers to rows that come later.
        fillMerges();
        return ok();
    }

    // The rows of the sheet, or of a group of its rows.
    bool readRows(int depth) {
        return children([this, depth] {
            if (is(kTable, u"table-row")) return readRow();
            if (is(kTable, u"table-header-rows") || is(kTable, u"table-row-group") || is(kTable, u"table-rows"))
                return depth < kDeepest ? readRows(depth + 1) : damaged();
            return skip();
        });
    }

    bool readRow() {
        const qint64 repeat = count(kTable, u"number-rows-repeated");
        if (repeat == 0) return false;
        // The 1-based row number of this element's first repetition. rowsSeen_ also counts blank
        // rows, so it is the row's position in the file.
        const qint64 first = rowsSeen_ + 1;
        QStringList cells;
        std::vector<int> errors;
        std::vector<std::pair<int, qint64>> spans;
        qint64 column = 0;
        const bool read = children([&] {
            const bool covered = is(kTable, u"covered-table-cell");
            if (!covered && !is(kTable, u"table-cell")) return skip();
            const qint64 columns = count(kTable, u"number-columns-repeated");
            // A covered cell never starts a span, but its text is still read and kept.
            const qint64 span = covered ? 1 : count(kTable, u"number-rows-spanned");
            if (columns == 0 || span == 0) return false;
            const bool error = attribute(kCalcExt, u"value-type") == u"error";
            QString text;
            if (!readCell(text, first)) return false;
            // An empty cell only moves the column on. For example, "a" followed by 1024 repeated
            // empty columns keeps just ["a"], so trailing empties cost nothing.
            if (text.isEmpty()) {
                column += columns;
                return true;
            }
            for (qint64 k = 0; k < columns; ++k, ++column) {
                if (column >= limits_.columns)
                    return fail(tooLarge(QStringLiteral("第 %1 行超过 %2 列").arg(first).arg(limits_.columns)));
                while (cells.size() < column) cells.append(QString());
                cells.append(text);
                if (error) errors.push_back(int(column));
                if (span > 1) spans.push_back({int(column), span});
            }
            return true;
        });
        if (!read) return false;
        rowsSeen_ += repeat;
        // A blank row is not stored, but a later row with text pads the table with empty rows up
        // to itself.
        if (cells.isEmpty()) return true;
        if (rowsSeen_ > limits_.rows) return fail(tooLarge(QStringLiteral("超过 %1 行").arg(limits_.rows)));
        qsizetype chars = 0;
        for (const QString& c : cells) chars += c.size();
        while (qint64(table_.rows.size()) < first - 1) table_.rows.emplace_back();
        // Each repetition is stored and counted separately. For example, first 5 with repeat 3
        // stores rows 5, 6 and 7, each adding cells.size() to kept_ and chars to chars_.
        for (qint64 r = first; r <= rowsSeen_; ++r) {
            kept_ += cells.size();
            if (kept_ > limits_.cells) return fail(tooLarge(QStringLiteral("超过 %1 个单元格").arg(limits_.cells)));
            chars_ += chars;
            // What the conversion gave is bounded as a CSV file of it was.
            if (chars_ > limits_.fileBytes)
                return fail(tooLarge(QStringLiteral("转换后的表格超过 %1 MB").arg(limits_.fileBytes / (1024 * 1024))));
            table_.rows.push_back(cells);
            for (int c : errors) table_.errorCells.push_back({int(r), c});
            // Every repetition of a spanning cell starts its own merge.
            for (const auto& [c, rows] : spans) merges_.push_back({int(r), c, rows});
        }
        return true;
    }

    // The cell's text: its paragraphs, one line each. `row` names it in a refusal.
    bool readCell(QString& text, qint64 row) {
        bool firstParagraph = true;
        return children([&] {
            if (!is(kText, u"p") && !is(kText, u"h")) return skip();
            // Paragraphs after the first are each preceded by a newline.
            if (!firstParagraph) text += u'\n';
            firstParagraph = false;
            return readParagraph(text, row, 0);
        });
    }

    bool readParagraph(QString& text, qint64 row, int depth) {
        const auto fits = [&] {
            return text.size() <= limits_.cellChars ||
                   fail(tooLarge(QStringLiteral("第 %1 行有一格超过 %2 个字符").arg(row).arg(limits_.cellChars)));
        };
        return children(
            [&] {
                if (is(kText, u"s")) {
                    const qint64 spaces = count(kText, u"c");
                    if (spaces == 0) return false;
                    // A huge count is not allocated. The text is padded to one past the limit, so
                    // fits refuses. For example, with cellChars 1000 and c=5000, the text becomes
                    // 1001 characters and is refused.
                    if (spaces > limits_.cellChars) text.resize(limits_.cellChars + 1, u' ');
                    else text += QString(qsizetype(spaces), u' ');
                    return fits() && skip();
                }
                if (is(kText, u"tab")) text += u'\t';
                else if (is(kText, u"line-break")) text += u'\n';
                // A note, a footnote, a ruby's reading and a drawing are not the cell's text.
                else if (xml_.namespaceUri() != kText || is(kText, u"note") || is(kText, u"ruby-text"))
                    return skip();
                else return depth < kDeepest ? readParagraph(text, row, depth + 1) : damaged();
                return fits() && skip();
            },
            [&] {
                text += xml_.text();
                return fits();
            });
    }

    // Every row of a merged range gets the text of its first cell.
    void fillMerges() {
        // A copy taken before the loop, so the lookups see only the cells marked in the file and
        // not those this fill appends.
        const std::vector<TextTable::Cell> errors = table_.errorCells;
        for (const Merge& m : merges_) {
            const QString text = table_.rows[size_t(m.row - 1)].value(m.column);
            const bool error = std::binary_search(errors.begin(), errors.end(), TextTable::Cell{m.row, m.column});
            // A range that reaches past the last stored row stops there. For example, row 4
            // spanning 10 rows with 6 rows stored gives last = 6.
            const qint64 last = std::min(qint64(m.row) + m.rows - 1, qint64(table_.rows.size()));
            for (qint64 r = m.row + 1; r <= last; ++r) {
                QStringList& cells = table_.rows[size_t(r - 1)];
                // Short rows are padded up to the merged column, and each added cell counts
                // against the cell limit.
                while (cells.size() <= m.column) {
                    if (++kept_ > limits_.cells) {
                        fail(tooLarge(QStringLiteral("超过 %1 个单元格").arg(limits_.cells)));
                        return;
                    }
                    cells.append(QString());
                }
                cells[m.column] = text;
                table_.mergedBelow.push_back({int(r), m.column});
                if (error) table_.errorCells.push_back({int(r), m.column});
            }
        }
        // The fill appends entries out of order, and a cell may appear twice in errorCells. Both
        // lists are sorted, and duplicate error cells are removed.
        std::sort(table_.mergedBelow.begin(), table_.mergedBelow.end());
        std::sort(table_.errorCells.begin(), table_.errorCells.end());
        table_.errorCells.erase(std::unique(table_.errorCells.begin(), table_.errorCells.end()), table_.errorCells.end());
    }

    QXmlStreamReader xml_;
    const TableLimits& limits_;
    QString error_;
    QSet<QString> hidden_;  // the table styles of hidden sheets
    int sheets_ = 0;
    bool found_ = false;
    QString sheetName_;
    TextTable table_;
    std::vector<Merge> merges_;
    // The rows passed so far, including blank and repeated ones.
    qint64 rowsSeen_ = 0;
    // The cells stored in table_, summed over the repetitions and over the padding added by
    // fillMerges.
    qsizetype kept_ = 0;
    // The characters stored in table_, checked against limits_.fileBytes.
    qint64 chars_ = 0;
};

}  // namespace

// The reader lives only for this call. The result carries either the table or the message of the
// refusal.
FlatOdsSheet readFlatOdsSheet(QIODevice& xml, const TableLimits& limits) {
    return SheetReader(xml, limits).read();
}

}  // namespace lk
