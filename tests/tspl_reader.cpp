/*
 * Reads a TSPL job byte by byte and draws it as a printer would, so tests can check both the
 * commands and the printed labels. A Reader keeps the job, a byte cursor, the label canvas and the
 * files stored in printer memory. `run` reads each command word and dispatches it. Most commands
 * take one CR LF–ended line, while BITMAP and DOWNLOAD read raw data by its length and then need
 * CR LF. SIZE must come before any drawing because it creates the canvas, and REFERENCE shifts
 * every dot drawn after it. The first error, with its byte position, stops reading.
 */
#include "tspl_reader.h"

#include <zint.h>

#include <QStringList>

#include <array>
#include <cctype>
#include <cmath>
#include <memory>

namespace {

// Code 128's symbol characters by value: bar, space, bar, … in modules;
// 106 is the stop character with its final bar.
constexpr std::array<const char*, 107> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

struct Reader {
    Reader(const QByteArray& j, int d) : job(j), dotsPerMm(d) {}
    // Held by reference, so the job must outlive the Reader; readTspl keeps both within one call.
    const QByteArray& job;
    int dotsPerMm;
    // Offset of the next unread byte; errors report it, so it may already lie past the line being
    // checked.
    qsizetype pos = 0;
    TsplReading out;
    QSize labelDots;
    // Null until SIZE; needCanvas turns drawing before SIZE into an error.
    QImage canvas;
    // DOWNLOAD names mapped to their raw bytes; PUTBMP reads them and KILL removes them.
    QHash<QByteArray, QByteArray> files;

    // Keeps only the first error, so later messages from callers that bail out never overwrite the
    // cause. It always returns false, so callers can write `return fail(...)`.
    bool fail(const QString& why) {
        if (out.error.isEmpty()) out.error = why + QStringLiteral("（第 %1 字节）").arg(pos);
        return false;
    }

    // The text up to the next CR LF, which it takes.
    bool line(QByteArray* text) {
        // The first LF after pos must be the one right after the CR. In "A\nB\r\n", end is 3 but
        // lf is 1, so a bare LF fails.
        const qsizetype end = job.indexOf("\r\n", pos);
        const qsizetype lf = job.indexOf('\n', pos);
        if (end < 0 || lf != end + 1) return fail(QStringLiteral("行未以 CR LF 结束"));
        *text = job.mid(pos, end - pos);
        pos = end + 2;
        return true;
    }
    bool crlf() {
        // Follows binary data, whose length alone ends it, so the CR LF must come at once.
        if (job.mid(pos, 2) != "\r\n") return fail(QStringLiteral("数据后缺少 CR LF"));
        pos += 2;
        return true;
    }

    // The arguments of a command, split at commas outside quotes; a quoted
    // one without its quotes, \["] read as a quote.
    static QList<QByteArray> arguments(const QByteArray& text, bool* ok) {
        // For example, `10, 20,"A,B"` gives "10", "20" and "A,B". Unquoted arguments are trimmed,
        // quoted ones kept exactly. These set ok false: a quote after other text, a second quote
        // in one argument, non-space text after a closing quote, or an unclosed quote. Empty text
        // still yields one empty argument.
        QList<QByteArray> args;
        QByteArray current;
        bool quoted = false, wasQuoted = false;
        *ok = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                // The escape is four bytes: i += 3 plus the loop's ++i steps past all of them.
                if (text.mid(i, 4) == "\\[\"]") {
                    current += '"';
                    i += 3;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    current += c;
                }
            } else if (c == '"') {
                if (wasQuoted || !current.trimmed().isEmpty()) *ok = false;
                quoted = wasQuoted = true;
            } else if (c == ',') {
                args += wasQuoted ? current : current.trimmed();
                current.clear();
                wasQuoted = false;
            } else if (!wasQuoted) {
                // Spaces after a closing quote are dropped silently; anything else there fails
                // (next branch).
                current += c;
            } else if (c != ' ') {
                *ok = false;
            }
        }
        if (quoted) *ok = false;
        args += wasQuoted ? current : current.trimmed();
        return args;
    }
    // Only ever clears ok, so several calls can share one flag and be checked once.
    static int integer(const QByteArray& a, bool* ok) {
        bool good = false;
        const int v = a.toInt(&good);
        if (!good) *ok = false;
        return v;
    }
    // Needs the unit: " 50 mm" gives 50.0, but a bare "50" clears ok.
    static double millimetres(QByteArray a, bool* ok) {
        a = a.trimmed();
        if (a.endsWith(" mm")) a.chop(3);
        else *ok = false;
        bool good = false;
        const double v = a.toDouble(&good);
        if (!good) *ok = false;
        return v;
    }

    // Coordinates are relative to REFERENCE; dots that land off the canvas are dropped without
    // error.
    void dot(int x, int y, bool black = true) {
        x += out.reference.x();
        y += out.reference.y();
        if (x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height())
            canvas.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    // Off-canvas points count as white, so mode 2 of BITMAP would draw black there.
    bool black(int x, int y) const {
        x += out.reference.x();
        y += out.reference.y();
        return x >= 0 && y >= 0 && x < canvas.width() && y < canvas.height() && qGray(canvas.pixel(x, y)) < 128;
    }
    void block(int x, int y, int w, int h) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) dot(x + i, y + j);
    }
    bool needCanvas() {
        if (canvas.isNull()) return fail(QStringLiteral("SIZE 之前的绘制命令"));
        return true;
    }

    // The five header fields are cut at commas straight from the job, not from a line, because the
    // data after them may hold any byte, CR LF included.
    bool bitmap() {
        // BITMAP x,y,width bytes,height,mode,data
        QList<QByteArray> head;
        for (int i = 0; i < 5; ++i) {
            const qsizetype comma = job.indexOf(',', pos);
            if (comma < 0) return fail(QStringLiteral("BITMAP 参数不全"));
            head += job.mid(pos, comma - pos).trimmed();
            pos = comma + 1;
        }
        bool ok = true;
        const int x = integer(head[0], &ok), y = integer(head[1], &ok), bytes = integer(head[2], &ok),
                  rows = integer(head[3], &ok), mode = integer(head[4], &ok);
        if (!ok || bytes <= 0 || rows <= 0 || mode < 0 || mode > 2) return fail(QStringLiteral("BITMAP 参数错误"));
        // The product is taken in qsizetype so large widths times rows cannot overflow int before
        // the bounds check.
        if (pos + qsizetype(bytes) * rows > job.size()) return fail(QStringLiteral("BITMAP 数据不全"));
        if (!needCanvas()) return false;
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < bytes; ++b) {
                const auto v = static_cast<uchar>(job[pos + qsizetype(r) * bytes + b]);
                for (int bit = 0; bit < 8; ++bit) {
                    // Bits run most significant first, left to right: byte 0x0F at b = 0 inks
                    // pixels x to x+3 and leaves x+4 to x+7. Mode 0 writes both colours, mode 1
                    // only adds black, and mode 2 inverts the dot under each printing bit.
                    const bool ink = !((v >> (7 - bit)) & 1);  // a 0 bit prints
                    const int px = x + b * 8 + bit;
                    if (mode == 0) dot(px, y + r, ink);
                    else if (mode == 1 && ink) dot(px, y + r);
                    else if (mode == 2 && ink) dot(px, y + r, !black(px, y + r));
                }
            }
        // Skips the data by its length, since nothing inside it marks where it ends.
        pos += qsizetype(bytes) * rows;
        return crlf();
    }

    // The name goes through `arguments` so its quotes come off. Exactly `size` bytes after the
    // second comma are stored, whatever they contain.
    bool download() {
        // DOWNLOAD "NAME",size,data — into the printer's memory (DRAM).
        const qsizetype comma = job.indexOf(',', pos);
        const qsizetype comma2 = comma < 0 ? -1 : job.indexOf(',', comma + 1);
        if (comma2 < 0) return fail(QStringLiteral("DOWNLOAD 参数不全"));
        bool ok = true;
        const QList<QByteArray> name = arguments(job.mid(pos, comma - pos), &ok);
        const int size = integer(job.mid(comma + 1, comma2 - comma - 1).trimmed(), &ok);
        if (!ok || name.size() != 1 || size <= 0 || comma2 + 1 + size > job.size())
            return fail(QStringLiteral("DOWNLOAD 参数错误"));
        // Storing a name twice is an error; it must be removed with KILL first.
        if (files.contains(name[0])) return fail(QStringLiteral("文件已存在：") + QString::fromLatin1(name[0]));
        files.insert(name[0], job.mid(comma2 + 1, size));
        ++out.downloads;
        pos = comma2 + 1 + size;
        return crlf();
    }

    // Each pattern digit is a width in modules, alternating bar and space and starting with a bar.
    // A digit 3 at module 2 fills 6 dots for a bar, or advances 6 dots for a space.
    void drawCode128(int x, int y, int height, int module, const std::vector<int>& values) {
        int at = x;
        for (const int v : values) {
            const char* pattern = kCode128[v];
            for (int i = 0; pattern[i]; ++i) {
                const int w = (pattern[i] - '0') * module;
                if (i % 2 == 0) block(at, y, w, height);
                at += w;
            }
        }
    }

    // "128M" data: a start character, then characters of the code set, code
    // set changes and FNC1 as "!0nn"/"!1nn".
    bool code128Manual(const QByteArray& data, std::vector<int>* values) {
        // Data starts with "!" and three digits: 103, 104 or 105 select code set A, B or C.
        if (data.size() < 4 || data[0] != '!') return fail(QStringLiteral("128M 缺少起始符"));
        const int start = data.mid(1, 3).toInt();
        if (start < 103 || start > 105) return fail(QStringLiteral("128M 起始符错误"));
        char set = "ABC"[start - 103];
        values->push_back(start);
        for (qsizetype i = 4; i < data.size();) {
            if (data[i] == '!') {
                bool ok = false;
                const int v = data.mid(i + 1, 3).toInt(&ok);
                // Only the control values 96 to 102 may follow "!". Anything else, or a
                // non-number, fails.
                if (!ok || v < 96 || v > 102) return fail(QStringLiteral("128M 控制符错误"));
                values->push_back(v);
                // In set B, 100 is FNC4 and not a change, and in set A the same holds for 101; so
                // the set only changes when it is not already that set.
                if (v == 99) set = 'C';
                else if (v == 100 && set != 'B') set = 'B';
                else if (v == 101 && set != 'A') set = 'A';
                i += 4;
            } else if (set == 'C') {
                bool ok = false;
                const int v = data.mid(i, 2).toInt(&ok);
                // "!1051234" gives 105, 12, 34. A lone last digit still parses, so the size check
                // catches it.
                if (!ok || i + 1 >= data.size()) return fail(QStringLiteral("128M 的 C 字符集需成对数字"));
                values->push_back(v);
                i += 2;
            } else if (set == 'B') {
                const char c = data[i];
                // Printable ASCII maps to value minus 32; for example 'A' (65) becomes 33.
                if (c < 0x20 || c >= 0x7F) return fail(QStringLiteral("128M 的 B 字符集字符错误"));
                values->push_back(c - 32);
                ++i;
            } else {
                return fail(QStringLiteral("128M 的 A 字符集未用"));
            }
        }
        return true;
    }

    // The checksum weights the start character by 1 and each later value by its position. For
    // {105, 12, 34}: 105 + 1·12 + 2·34 = 185, and 185 % 103 = 82, so 82 then stop 106 are
    // appended.
    static void finishCode128(std::vector<int>* values) {
        int sum = values->front();
        for (std::size_t i = 1; i < values->size(); ++i) sum += static_cast<int>(i) * (*values)[i];
        values->push_back(sum % 103);
        values->push_back(106);
    }

    bool barcode(const QByteArray& text) {
        // BARCODE x,y,"type",height,human readable,rotation,narrow,wide,"data"
        bool ok = true;
        const QList<QByteArray> a = arguments(text, &ok);
        if (!ok || a.size() != 9) return fail(QStringLiteral("BARCODE 参数错误"));
        const int x = integer(a[0], &ok), y = integer(a[1], &ok), height = integer(a[3], &ok),
                  readable = integer(a[4], &ok), rotation = integer(a[5], &ok), narrow = integer(a[6], &ok),
                  wide = integer(a[7], &ok);
        // Only the forms this reader draws are taken: no human-readable text, rotation 0, and
        // equal narrow and wide, with narrow used as the module width.
        if (!ok || height <= 0 || narrow <= 0 || narrow != wide || readable != 0 || rotation != 0)
            return fail(QStringLiteral("BARCODE 参数错误"));
        std::vector<int> values;
        if (a[2] == "128M") {
            if (!code128Manual(a[8], &values)) return false;
        } else if (a[2] == "EAN128") {
            // Digits alone: code set C after FNC1.
            const QByteArray& d = a[8];
            if (d.isEmpty() || d.size() % 2) return fail(QStringLiteral("EAN128 数据应为偶数个数字"));
            // Start C (105) followed by FNC1 (102), then one value per digit pair.
            values = {105, 102};
            for (qsizetype i = 0; i < d.size(); i += 2) {
                const int v = d.mid(i, 2).toInt(&ok);
                // toInt alone would accept a pair such as "+1", so each byte is checked to be a
                // digit.
                if (!ok || !std::isdigit(static_cast<uchar>(d[i])) || !std::isdigit(static_cast<uchar>(d[i + 1])))
                    return fail(QStringLiteral("EAN128 数据应为数字"));
                values.push_back(v);
            }
        } else {
            return fail(QStringLiteral("条码类型未用：") + QString::fromLatin1(a[2]));
        }
        // Checked after encoding, so bad data is reported ahead of a missing SIZE.
        if (!needCanvas()) return false;
        finishCode128(&values);
        drawCode128(x, y, height, narrow, values);
        return true;
    }

    bool zintSymbol(int symbology, const QByteArray& data, int module, int x, int y, int option1, int wantRows,
                    int wantColumns) {
        // ZBarcode_Delete frees the symbol on every return path.
        std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
        s->symbology = symbology;
        s->input_mode = DATA_MODE;
        // For a QR code, option_1 2 selects error correction level M, matching the "M" that qrcode
        // requires.
        if (option1 > 0) s->option_1 = option1;
        if (symbology == BARCODE_DATAMATRIX) s->option_3 = DM_SQUARE;
        const int status = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                           static_cast<int>(data.size()));
        if (status >= ZINT_ERROR) return fail(QStringLiteral("libzint 无法编码：") + QString::fromLatin1(s->errtxt));
        // Data Matrix must come out at exactly the rows and columns the command stated; QR passes
        // 0 and skips this check.
        if (wantRows > 0 && (s->rows != wantRows || s->width != wantColumns))
            return fail(QStringLiteral("DMATRIX 的行列与内容不符"));
        if (!needCanvas()) return false;
        for (int r = 0; r < s->rows; ++r)
            for (int c = 0; c < s->width; ++c)
                if ((s->encoded_data[r][c >> 3] >> (c & 7)) & 1) block(x + c * module, y + r * module, module, module);
        return true;
    }

    bool qrcode(const QByteArray& text) {
        // QRCODE x,y,ECC,cell,mode,rotation,"data": manual mode, bytes as "Bnnnn…".
        bool ok = true;
        const QList<QByteArray> a = arguments(text, &ok);
        if (!ok || a.size() != 7 || a[2] != "M" || a[4] != "M" || a[5] != "0") return fail(QStringLiteral("QRCODE 参数错误"));
        const int x = integer(a[0], &ok), y = integer(a[1], &ok), cell = integer(a[3], &ok);
        const QByteArray& d = a[6];
        // "B0005hello" gives count 5, so the data must be 5 + 5 = 10 bytes long.
        const int count = d.mid(1, 4).toInt();
        if (!ok || cell < 1 || cell > 10 || !d.startsWith('B') || d.size() != 5 + count)
            return fail(QStringLiteral("QRCODE 数据错误"));
        return zintSymbol(BARCODE_QRCODE, d.mid(5), cell, x, y, 2, 0, 0);
    }

    bool dmatrix(const QByteArray& text) {
        // DMATRIX x,y,width,height,xM,rows,columns,"data"
        bool ok = true;
        const QList<QByteArray> a = arguments(text, &ok);
        if (!ok || a.size() != 8 || !a[4].startsWith('x')) return fail(QStringLiteral("DMATRIX 参数错误"));
        const int x = integer(a[0], &ok), y = integer(a[1], &ok), w = integer(a[2], &ok), h = integer(a[3], &ok),
                  module = integer(a[4].mid(1), &ok), rows = integer(a[5], &ok), columns = integer(a[6], &ok);
        // The stated size must equal the grid times the module: x4 with 16 columns needs a width
        // of 64 dots.
        if (!ok || module < 1 || w != columns * module || h != rows * module || a[7].contains('~'))
            return fail(QStringLiteral("DMATRIX 参数错误"));
        return zintSymbol(BARCODE_DATAMATRIX, a[7], module, x, y, 0, rows, columns);
    }

    bool putbmp(const QByteArray& text) {
        bool ok = true;
        const QList<QByteArray> a = arguments(text, &ok);
        if (!ok || a.size() != 3) return fail(QStringLiteral("PUTBMP 参数错误"));
        const int x = integer(a[0], &ok), y = integer(a[1], &ok);
        if (!ok) return fail(QStringLiteral("PUTBMP 参数错误"));
        const auto file = files.constFind(a[2]);
        if (file == files.constEnd()) return fail(QStringLiteral("PUTBMP 的文件不在内存中：") + QString::fromLatin1(a[2]));
        // Only a 1-bit BMP is taken. Dark pixels are drawn and light ones leave the canvas as it
        // is.
        const QImage bmp = QImage::fromData(*file, "BMP");
        if (bmp.isNull() || bmp.depth() != 1) return fail(QStringLiteral("不是单色 BMP 文件：") + QString::fromLatin1(a[2]));
        if (!needCanvas()) return false;
        for (int j = 0; j < bmp.height(); ++j)
            for (int i = 0; i < bmp.width(); ++i)
                if (qGray(bmp.pixel(i, j)) < 128) dot(x + i, y + j);
        return true;
    }

    void run() {
        while (pos < job.size()) {
            qsizetype word = pos;
            while (word < job.size() && job[word] != ' ' && job[word] != '\r' && job[word] != '\n') ++word;
            const QByteArray command = job.mid(pos, word - pos);
            // Counted before checking, so an unknown or failing command still appears in the
            // counts.
            out.commands[command] += 1;
            if (command == "BITMAP") {
                // Skips the single space after the word; the binary readers parse from there.
                pos = word + 1;
                if (!bitmap()) return;
                continue;
            }
            if (command == "DOWNLOAD") {
                pos = word + 1;
                if (!download()) return;
                continue;
            }
            QByteArray text;
            if (!line(&text)) return;
            // Drops the command word, leaving only its arguments.
            text = text.mid(command.size()).trimmed();
            bool ok = true;
            if (command == "SIZE" || command == "GAP") {
                const QList<QByteArray> a = arguments(text, &ok);
                if (a.size() != 2) ok = false;
                // Evaluated only while ok, so a missing argument is never indexed.
                const double first = ok ? millimetres(a[0], &ok) : 0, second = ok ? millimetres(a[1], &ok) : 0;
                if (!ok) return void(fail(QString::fromLatin1(command) + QStringLiteral(" 参数错误")));
                if (command == "SIZE") {
                    out.labelMm = QSizeF(first, second);
                    // Rounded to dots: 50 mm at 8 dots per mm gives 400.
                    labelDots = QSize(qRound(first * dotsPerMm), qRound(second * dotsPerMm));
                    // A later SIZE replaces the canvas, discarding anything drawn before it.
                    canvas = QImage(labelDots, QImage::Format_RGB32);
                    canvas.fill(Qt::white);
                } else {
                    if (second != 0) return void(fail(QStringLiteral("GAP 的偏移应为 0")));
                    out.gapMm = first;
                }
            } else if (command == "DIRECTION") {
                // Only the literal "1,0" is accepted; "1, 0" fails.
                if (text != "1,0") return void(fail(QStringLiteral("DIRECTION 应为 1,0")));
            } else if (command == "REFERENCE") {
                const QList<QByteArray> a = arguments(text, &ok);
                if (a.size() != 2) ok = false;
                const QPoint r(ok ? integer(a[0], &ok) : 0, ok ? integer(a[1], &ok) : 0);
                if (!ok || r.x() < 0 || r.y() < 0) return void(fail(QStringLiteral("REFERENCE 参数错误")));
                out.reference = r;
            } else if (command == "CLS") {
                if (!needCanvas()) return;
                canvas.fill(Qt::white);
            } else if (command == "PUTBMP") {
                if (!putbmp(text)) return;
            } else if (command == "KILL") {
                const QList<QByteArray> a = arguments(text, &ok);
                // remove returns false for a name not stored, which is an error.
                if (!ok || a.size() != 1 || !files.remove(a[0]))
                    return void(fail(QStringLiteral("KILL 的文件不在内存中")));
            } else if (command == "BARCODE") {
                if (!barcode(text)) return;
            } else if (command == "QRCODE") {
                if (!qrcode(text)) return;
            } else if (command == "DMATRIX") {
                if (!dmatrix(text)) return;
            } else if (command == "PRINT") {
                const QList<QByteArray> a = arguments(text, &ok);
                if (!ok || a.size() != 2 || a[0] != "1") return void(fail(QStringLiteral("PRINT 应为 PRINT 1,份数")));
                const int copies = integer(a[1], &ok);
                // If the canvas is missing, needCanvas records its own message first, and fail
                // keeps that one.
                if (!ok || copies < 1 || !needCanvas()) return void(fail(QStringLiteral("PRINT 份数错误")));
                // Copied, so a later CLS or drawing does not change labels already printed.
                out.labels.push_back(canvas.copy());
                out.copies.push_back(copies);
            } else {
                return void(fail(QStringLiteral("未知命令：") + QString::fromLatin1(command)));
            }
        }
        // Files left in memory at the end are an error, but only if nothing failed earlier, since
        // fail keeps the first message.
        if (!files.isEmpty())
            fail(QStringLiteral("作业结束时打印机内存中仍有文件：") + QString::fromLatin1(files.keys().join(' ')));
    }
};

}  // namespace

TsplReading readTspl(const QByteArray& job, int dotsPerMm) {
    Reader reader(job, dotsPerMm);
    reader.run();
    // Reader is a local, so its result can be moved out.
    return std::move(reader.out);
}
