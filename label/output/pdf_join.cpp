#include "pdf_join.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The writer ends every stream's data with exactly this.
constexpr char kStreamEnd[] = "\nendstream\nendobj\n";
constexpr qsizetype kStreamEndSize = sizeof(kStreamEnd) - 1;
// No object the writer makes for a job comes near this; a larger one is
// not read into memory.
constexpr qint64 kLargestObject = qint64(1) << 30;

enum class Tok { Delim, Name, Number, String, Keyword };
struct Token {
    Tok kind;
    qsizetype begin;
    qsizetype end;
};

bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelim(char c) {
    switch (c) {
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': return true;
        default: return false;
    }
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The tokens of d[from, to), up to and including the keyword `stop` when it
// comes (then *stopped is true). False at anything the writer does not
// write: a comment, a stray bracket, an unterminated string.
bool tokenize(const char* d, qsizetype from, qsizetype to, std::vector<Token>& out, const char* stop,
              bool* stopped) {
    *stopped = false;
    qsizetype i = from;
    while (i < to) {
        const char c = d[i];
        if (isWhite(c)) {
            ++i;
            continue;
        }
        const qsizetype s = i;
        if ((c == '<' || c == '>') && i + 1 < to && d[i + 1] == c) {
            i += 2;
            out.push_back({Tok::Delim, s, i});
        } else if (c == '[' || c == ']') {
            ++i;
            out.push_back({Tok::Delim, s, i});
        } else if (c == '/') {
            ++i;
            while (i < to && !isWhite(d[i]) && !isDelim(d[i])) ++i;
            out.push_back({Tok::Name, s, i});
        } else if (c == '(') {
            int depth = 0;
            for (; i < to; ++i) {
                if (d[i] == '\\') {
                    ++i;
                } else if (d[i] == '(') {
                    ++depth;
                } else if (d[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
            if (depth != 0) return false;
            out.push_back({Tok::String, s, i});
        } else if (c == '<') {
            ++i;
            while (i < to && d[i] != '>') {
                if (!isHex(d[i]) && !isWhite(d[i])) return false;
                ++i;
            }
            if (i >= to) return false;
            ++i;
            out.push_back({Tok::String, s, i});
        } else if (isDigit(c) || c == '-' || c == '+' || c == '.') {
            ++i;
            while (i < to && (isDigit(d[i]) || d[i] == '.')) ++i;
            if (i < to && !isWhite(d[i]) && !isDelim(d[i])) return false;
            out.push_back({Tok::Number, s, i});
        } else if (isAlpha(c)) {
            while (i < to && isAlpha(d[i])) ++i;
            if (i < to && !isWhite(d[i]) && !isDelim(d[i])) return false;
            out.push_back({Tok::Keyword, s, i});
            if (stop && std::strncmp(d + s, stop, static_cast<std::size_t>(i - s)) == 0 &&
                std::strlen(stop) == static_cast<std::size_t>(i - s)) {
                *stopped = true;
                return true;
            }
        } else {
            return false;
        }
    }
    return true;
}

QByteArrayView text(const char* d, const Token& t) { return QByteArrayView(d + t.begin, t.end - t.begin); }

// A whole non-negative number token's value; -1 when it is not one.
qint64 wholeNumber(const char* d, const Token& t) {
    if (t.kind != Tok::Number || t.end - t.begin > 15) return -1;
    qint64 v = 0;
    for (qsizetype i = t.begin; i < t.end; ++i) {
        if (!isDigit(d[i])) return -1;
        v = v * 10 + (d[i] - '0');
    }
    return v;
}

// Whether tokens i, i+1, i+2 are a reference "n 0 R"; its number in *n.
bool referenceAt(const char* d, const std::vector<Token>& t, std::size_t i, qint64* n) {
    if (i + 2 >= t.size() || t[i + 2].kind != Tok::Keyword || text(d, t[i + 2]) != "R") return false;
    *n = wholeNumber(d, t[i]);
    return *n >= 0 && wholeNumber(d, t[i + 1]) == 0;
}

// One document to be joined: its cross-reference table and the objects the
// join treats apart.
struct Piece {
    QString path;
    std::vector<qint64> offset;  // by object number; -1: not in use
    qint64 xrefAt = 0;
    qint64 size = 0;  // the trailer's /Size: one more than the highest number
    qint64 root = 0;
    qint64 info = 0;
    qint64 pages = 0;
    qint64 base = 0;  // what the document's numbers are moved by
    QByteArray header;  // the bytes before the first object
};

class Joiner {
public:
    bool run(const QStringList& paths, const QString& out);
    QString error;

private:
    bool fail(const QString& why) {
        error = why;
        return false;
    }
    bool refuse(const Piece& piece, const QString& what) {
        return fail(QStringLiteral("合并分段写出的PDF文件失败：%1（%2）").arg(what, piece.path));
    }
    bool readCrossReferences(QFile& file, Piece& piece);
    bool readCatalogue(QFile& file, Piece& piece);
    bool copyObjects(QFile& file, Piece& piece, bool first);
    void put(QByteArrayView bytes) {
        buffer_.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
        written_ += bytes.size();
    }
    void putNumber(qint64 n) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        put(QByteArrayView(digits, end - digits));
    }
    // Writes what is gathered once it is large; false when the file cannot
    // take it.
    bool flushIfLarge() { return buffer_.size() < (std::size_t(1) << 20) || flush(); }
    bool flush();

    QFile out_;
    std::string buffer_;
    std::vector<Token> tokens_;
    qint64 written_ = 0;
    std::vector<qint64> outOffset_;  // by the joined file's numbers; -1: free
    std::vector<qint64> kids_;       // the joined page tree's pages, in order
    QHash<QByteArray, qint64> pictures_;  // a picture's content: its number in the joined file
    qint64 outPages_ = 0;
};

bool Joiner::flush() {
    const auto size = static_cast<qint64>(buffer_.size());
    if (size > 0 && out_.write(buffer_.data(), size) != size)
        return fail(QStringLiteral("无法写入PDF文件：%1").arg(out_.errorString()));
    buffer_.clear();  // the capacity stays
    return true;
}

// A file read from start to end in large blocks, its objects taken one
// after another as views into the block that holds them.
class BlockReader {
public:
    explicit BlockReader(QFile& file) : file_(file) {}
    // The bytes [at, at + length): at is where the previous view ended, or
    // where reading starts. Null when the file ends before.
    const char* view(qint64 at, qint64 length) {
        if (at < start_ || at > start_ + filled_) {
            if (!file_.seek(at)) return nullptr;
            start_ = at;
            filled_ = 0;
        }
        if (at + length > start_ + filled_) {
            // Keep what is not read yet, at the front, and fill the rest.
            const qint64 keep = start_ + filled_ - at;
            // The first view has no block yet: nothing to keep, and no memory to move.
            if (keep > 0) std::memmove(block_.data(), block_.data() + (at - start_), static_cast<std::size_t>(keep));
            start_ = at;
            filled_ = keep;
            const qint64 want = std::max<qint64>(length, kBlock);
            if (static_cast<qint64>(block_.size()) < want) block_.resize(static_cast<std::size_t>(want));
            while (filled_ < length) {
                const qint64 n = file_.read(block_.data() + filled_, static_cast<qint64>(block_.size()) - filled_);
                if (n <= 0) return nullptr;
                filled_ += n;
            }
        }
        return block_.data() + (at - start_);
    }

private:
    static constexpr qint64 kBlock = qint64(4) << 20;
    QFile& file_;
    std::vector<char> block_;
    qint64 start_ = 0;
    qint64 filled_ = 0;
};

bool Joiner::readCrossReferences(QFile& file, Piece& piece) {
    const qint64 size = file.size();
    if (size < 64) return refuse(piece, QStringLiteral("文件太短"));
    file.seek(size - 64);
    const QByteArray tail = file.read(64);
    const qsizetype at = tail.lastIndexOf("startxref\n");
    if (at < 0 || !tail.endsWith(" \n%%EOF\n")) return refuse(piece, QStringLiteral("没有文件尾"));
    bool ok = false;
    piece.xrefAt = tail.mid(at + 10, tail.size() - 8 - (at + 10)).toLongLong(&ok);
    if (!ok || piece.xrefAt <= 0 || piece.xrefAt >= size - 64 + at) return refuse(piece, QStringLiteral("交叉引用表的位置不对"));
    file.seek(piece.xrefAt);
    const QByteArray table = file.read(size - piece.xrefAt);
    // "xref", "0 n", then n entries of 20 bytes.
    if (!table.startsWith("xref\n0 ")) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
    const qsizetype line = table.indexOf('\n', 7);
    const qint64 count = line > 7 ? table.mid(7, line - 7).trimmed().toLongLong(&ok) : 0;
    if (!ok || count < 2 || line + 1 + count * 20 > table.size()) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
    piece.offset.assign(static_cast<std::size_t>(count), -1);
    const char* e = table.constData() + line + 1;
    if (std::memcmp(e, "0000000000 65535 f \n", 20) != 0) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
    for (qint64 n = 1; n < count; ++n) {
        const char* entry = e + n * 20;
        if (std::memcmp(entry + 10, " 00000 n \n", 10) != 0) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
        qint64 offset = 0;
        for (int k = 0; k < 10; ++k) {
            if (!isDigit(entry[k])) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
            offset = offset * 10 + (entry[k] - '0');
        }
        if (offset <= 0 || offset >= piece.xrefAt) return refuse(piece, QStringLiteral("交叉引用表无法读取"));
        piece.offset[static_cast<std::size_t>(n)] = offset;
    }
    // The trailer: << /Size n /Info i 0 R /Root r 0 R >>.
    const qsizetype from = line + 1 + count * 20;
    std::vector<Token> t;
    bool stopped = false;
    if (!QByteArrayView(table).sliced(from).startsWith("trailer\n") ||
        !tokenize(table.constData(), from + 8, table.size(), t, "startxref", &stopped) || !stopped)
        return refuse(piece, QStringLiteral("文件尾无法读取"));
    qint64 n = 0;
    const char* d = table.constData();
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const QByteArrayView key = text(d, t[i]);
        if (key == "/Size") piece.size = wholeNumber(d, t[i + 1]);
        else if (key == "/Info" && referenceAt(d, t, i + 1, &n)) piece.info = n;
        else if (key == "/Root" && referenceAt(d, t, i + 1, &n)) piece.root = n;
    }
    const auto inUse = [&piece](qint64 k) {
        return k > 0 && k < static_cast<qint64>(piece.offset.size()) && piece.offset[static_cast<std::size_t>(k)] > 0;
    };
    if (piece.size != count || !inUse(piece.root) || !inUse(piece.info) || piece.root == piece.info)
        return refuse(piece, QStringLiteral("文件尾无法读取"));
    return true;
}

bool Joiner::readCatalogue(QFile& file, Piece& piece) {
    // The catalogue is small and names the page tree alone.
    file.seek(piece.offset[static_cast<std::size_t>(piece.root)]);
    const QByteArray read = file.read(256);
    const char* object = read.constData();
    std::vector<Token> t;
    bool stopped = false;
    if (!tokenize(object, 0, read.size(), t, "endobj", &stopped) || !stopped || t.size() != 12 ||
        wholeNumber(object, t[0]) != piece.root || text(object, t[2]) != "obj" || text(object, t[3]) != "<<" ||
        text(object, t[4]) != "/Type" || text(object, t[5]) != "/Catalog" || text(object, t[6]) != "/Pages" ||
        !referenceAt(object, t, 7, &piece.pages) || text(object, t[10]) != ">>")
        return refuse(piece, QStringLiteral("文档目录无法读取"));
    if (piece.pages <= 0 || piece.pages >= piece.size || piece.offset[static_cast<std::size_t>(piece.pages)] <= 0 ||
        piece.pages == piece.info || piece.pages == piece.root)
        return refuse(piece, QStringLiteral("文档目录无法读取"));
    return true;
}

bool Joiner::copyObjects(QFile& file, Piece& piece, bool first) {
    const std::size_t count = piece.offset.size();
    std::vector<qint64> order;  // the objects in the file's order
    for (std::size_t n = 1; n < count; ++n) order.push_back(static_cast<qint64>(n));
    std::sort(order.begin(), order.end(), [&piece](qint64 a, qint64 b) {
        return piece.offset[static_cast<std::size_t>(a)] < piece.offset[static_cast<std::size_t>(b)];
    });
    const qint64 start = piece.offset[static_cast<std::size_t>(order.front())];
    file.seek(0);
    piece.header = file.read(start);
    if (!piece.header.startsWith("%PDF-")) return refuse(piece, QStringLiteral("不是PDF文件"));
    if (first) put(piece.header);

    std::vector<char> seen(count, 0);
    std::vector<char> early(count, 0);     // referred to before it came
    std::vector<char> dropped(count, 0);   // the length of a picture kept once
    std::vector<qint64> moved(count, -1);  // a picture kept once: the joined file's number
    std::vector<qint64> integer(count, -1);   // an object that is a whole number: its value
    std::vector<qint64> expected(count, -1);  // a stream's length, to be the value of this object
    bool pagesRead = false;

    // The joined file's number of an object this document refers to.
    QString why;
    const auto map = [&](qint64 old) -> qint64 {
        if (old <= 0 || old >= static_cast<qint64>(count) || piece.offset[static_cast<std::size_t>(old)] <= 0) {
            why = QStringLiteral("引用了不存在的对象");
            return -1;
        }
        const auto k = static_cast<std::size_t>(old);
        if (old == piece.pages) return outPages_;
        if (old == piece.root || old == piece.info) {
            why = QStringLiteral("引用了文档目录");
            return -1;
        }
        if (!seen[k]) early[k] = 1;
        return moved[k] >= 0 ? moved[k] : piece.base + old;
    };
    BlockReader reader(file);
    std::vector<Token>& t = tokens_;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const qint64 n = order[at];
        const auto k = static_cast<std::size_t>(n);
        const qint64 end = at + 1 < order.size() ? piece.offset[static_cast<std::size_t>(order[at + 1])] : piece.xrefAt;
        const qint64 size = end - piece.offset[k];
        if (size <= 0 || size > kLargestObject) return refuse(piece, QStringLiteral("对象的位置不对"));
        const char* object = reader.view(piece.offset[k], size);
        if (!object) return refuse(piece, QStringLiteral("文件读不完整"));
        const QByteArrayView whole(object, size);
        seen[k] = 1;

        t.clear();
        bool isStream = false;
        if (!tokenize(object, 0, size, t, "stream", &isStream) || t.size() < 4 || wholeNumber(object, t[0]) != n ||
            wholeNumber(object, t[1]) != 0 || text(object, t[2]) != "obj")
            return refuse(piece, QStringLiteral("对象 %1 无法读取").arg(n));
        qsizetype headEnd = size;  // where the copied rest begins
        QByteArrayView data;
        if (isStream) {
            headEnd = t.back().end;
            t.pop_back();
            const qsizetype dataAt = headEnd + 1;
            if (object[headEnd] != '\n' || size < dataAt + kStreamEndSize || !whole.endsWith(kStreamEnd))
                return refuse(piece, QStringLiteral("对象 %1 的数据无法读取").arg(n));
            data = QByteArrayView(object + dataAt, size - dataAt - kStreamEndSize);
        } else {
            if (text(object, t.back()) != "endobj" || !whole.endsWith("endobj\n"))
                return refuse(piece, QStringLiteral("对象 %1 无法读取").arg(n));
            t.pop_back();
        }
        if (!isStream && t.size() == 4) {
            // A whole number: the length of a stream before it, perhaps.
            integer[k] = wholeNumber(object, t[3]);
            if (expected[k] >= 0 && integer[k] != expected[k])
                return refuse(piece, QStringLiteral("数据的长度不对"));
            expected[k] = -1;
        }

        if (n == piece.pages) {
            // << /Type /Pages /Kids [ pages ] /Count n ... >>
            std::size_t i = 3;
            if (t.size() < 9 || text(object, t[i]) != "<<" || text(object, t[i + 1]) != "/Type" ||
                text(object, t[i + 2]) != "/Pages" || text(object, t[i + 3]) != "/Kids" || text(object, t[i + 4]) != "[")
                return refuse(piece, QStringLiteral("页面目录无法读取"));
            i += 5;
            qint64 kids = 0;
            qint64 page = 0;
            for (; referenceAt(object, t, i, &page); i += 3, ++kids) {
                const qint64 mapped = map(page);
                if (mapped < 0) return refuse(piece, why);
                kids_.push_back(mapped);
            }
            if (i + 2 >= t.size() || text(object, t[i]) != "]" || text(object, t[i + 1]) != "/Count" ||
                wholeNumber(object, t[i + 2]) != kids || kids == 0)
                return refuse(piece, QStringLiteral("页面目录无法读取"));
            pagesRead = true;
            continue;
        }
        if (!first && (n == piece.root || n == piece.info)) continue;
        if (dropped[k]) continue;

        // A stream's length: as its dictionary says, now or once the object
        // that holds it comes.
        qint64 lengthRef = -1;
        bool picture = false;
        for (std::size_t i = 3; i + 1 < t.size(); ++i) {
            const QByteArrayView token = text(object, t[i]);
            if (token == "/Subtype" && text(object, t[i + 1]) == "/Image") picture = isStream;
            if (token != "/Length" || !isStream) continue;
            qint64 ref = 0;
            if (referenceAt(object, t, i + 1, &ref)) {
                if (ref <= 0 || ref >= static_cast<qint64>(count) || piece.offset[static_cast<std::size_t>(ref)] <= 0)
                    return refuse(piece, QStringLiteral("引用了不存在的对象"));
                lengthRef = ref;
                const auto r = static_cast<std::size_t>(ref);
                if (seen[r] && integer[r] != data.size()) return refuse(piece, QStringLiteral("数据的长度不对"));
                if (!seen[r]) expected[r] = data.size();
            } else if (wholeNumber(object, t[i + 1]) != data.size()) {
                return refuse(piece, QStringLiteral("数据的长度不对"));
            }
        }

        // The object as the joined file numbers it, its references moved.
        const std::size_t mark = buffer_.size();
        const qint64 markWritten = written_;
        putNumber(piece.base + n);
        qsizetype copied = t[0].end;
        for (std::size_t i = 3; i < t.size(); ++i) {
            qint64 ref = 0;
            if (!referenceAt(object, t, i, &ref)) continue;
            const qint64 mapped = map(ref);
            if (mapped < 0) return refuse(piece, why);
            put(QByteArrayView(object + copied, t[i].begin - copied));
            putNumber(mapped);
            put(" 0 R");
            copied = t[i + 2].end;
            i += 2;
        }
        put(QByteArrayView(object + copied, headEnd - copied));
        if (picture) {
            // Its content, but for its own number and its length's object:
            // the same picture in an earlier document is kept once.
            QByteArray content(buffer_.data() + mark, static_cast<qsizetype>(buffer_.size() - mark));
            content.remove(0, content.indexOf(' '));
            if (lengthRef > 0) content.replace(QByteArray("/Length ") + QByteArray::number(map(lengthRef)) + " 0 R", "/Length");
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(content);
            hash.addData(data);
            const QByteArray key = hash.result();
            const auto same = pictures_.constFind(key);
            if (same != pictures_.constEnd() && !early[k]) {
                // Held already: this document's pages use that one.
                buffer_.resize(mark);
                written_ = markWritten;
                moved[k] = *same;
                if (lengthRef > 0 && !seen[static_cast<std::size_t>(lengthRef)])
                    dropped[static_cast<std::size_t>(lengthRef)] = 1;
                continue;
            }
            if (same == pictures_.constEnd()) pictures_.insert(key, piece.base + n);
        }
        outOffset_[static_cast<std::size_t>(piece.base + n)] = markWritten;
        put(QByteArrayView(object + headEnd, size - headEnd));
        if (!flushIfLarge()) return false;
    }
    if (!pagesRead) return refuse(piece, QStringLiteral("没有页面目录"));
    for (std::size_t n = 0; n < count; ++n)
        if (expected[n] >= 0) return refuse(piece, QStringLiteral("数据的长度不对"));
    return true;
}

bool Joiner::run(const QStringList& paths, const QString& outPath) {
    if (paths.isEmpty()) return fail(QStringLiteral("没有要合并的PDF文件"));
    std::vector<Piece> pieces(static_cast<std::size_t>(paths.size()));
    qint64 total = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Piece& piece = pieces[static_cast<std::size_t>(i)];
        piece.path = paths[i];
        QFile file(piece.path);
        if (!file.open(QIODevice::ReadOnly)) return refuse(piece, file.errorString());
        if (!readCrossReferences(file, piece) || !readCatalogue(file, piece)) return false;
        piece.base = total;
        total += piece.size;
    }
    outPages_ = pieces.front().pages;
    outOffset_.assign(static_cast<std::size_t>(total) + 1, -1);
    out_.setFileName(outPath);
    buffer_.reserve(std::size_t(2) << 20);
    if (!out_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("无法写入PDF文件：%1").arg(out_.errorString()));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        QFile file(pieces[i].path);
        if (!file.open(QIODevice::ReadOnly)) return refuse(pieces[i], file.errorString());
        if (!copyObjects(file, pieces[i], i == 0)) return false;
    }
    // The one page tree, where the first document had its own.
    outOffset_[static_cast<std::size_t>(outPages_)] = written_;
    QByteArray tree = QByteArray::number(outPages_) + " 0 obj\n<<\n/Type /Pages\n/Kids \n[\n";
    for (const qint64 kid : kids_) tree += QByteArray::number(kid) + " 0 R\n";
    tree += "]\n/Count " + QByteArray::number(static_cast<qint64>(kids_.size())) +
            "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n";
    put(tree);
    // The cross-reference table: every number up to the last, the unused
    // ones (the later documents' own catalogues, pictures kept once) free
    // and linked from the first entry on.
    const qint64 xrefAt = written_;
    const qint64 size = total;
    // Ten digits for an offset: a file of ten gigabytes has none.
    if (written_ >= 10'000'000'000) return fail(QStringLiteral("PDF文件太大，无法合并"));
    put("xref\n0 ");
    putNumber(size);
    put("\n");
    std::vector<qint64> free;
    for (qint64 n = 1; n < size; ++n)
        if (outOffset_[static_cast<std::size_t>(n)] < 0) free.push_back(n);
    free.push_back(0);
    // An entry: ten digits, five digits, its kind, and a space and a line end.
    const auto entry = [this](qint64 value, const char* rest) {
        char digits[11] = "0000000000";
        char number[24];
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        std::memcpy(digits + 10 - (end - number), number, static_cast<std::size_t>(end - number));
        put(QByteArrayView(digits, 10));
        put(rest);
    };
    entry(free.front(), " 65535 f \n");
    std::size_t nextFree = 1;
    for (qint64 n = 1; n < size; ++n) {
        const qint64 offset = outOffset_[static_cast<std::size_t>(n)];
        if (offset >= 0) entry(offset, " 00000 n \n");
        else entry(free[nextFree++], " 65535 f \n");
        if (!flushIfLarge()) return false;
    }
    QByteArray xref;
    const Piece& head = pieces.front();
    xref += "trailer\n<<\n/Size " + QByteArray::number(size) + " \n/Info " + QByteArray::number(head.info) +
            " 0 R\n/Root " + QByteArray::number(head.root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
            " \n%%EOF\n";
    put(xref);
    if (!flush()) return false;
    if (!out_.flush() || out_.error() != QFileDevice::NoError)
        return fail(QStringLiteral("无法写入PDF文件：%1").arg(out_.errorString()));
    out_.close();
    return true;
}

}  // namespace

bool joinPdfFiles(const QStringList& pieces, const QString& path, QString* error) {
    Joiner joiner;
    const bool ok = joiner.run(pieces, path);
    if (!ok && error) *error = joiner.error;
    return ok;
}
