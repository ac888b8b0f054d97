/*
 * Reads and writes a label mark as a JSON file, turning its design, sheet layout, print offset,
 * carton range and label elements into a Mark and back. readMarkFile parses the document and walks
 * it with one Reader, whose first fault stops the read and becomes the returned error. The
 * per-element helpers read into the Mark and its number, text and barcode elements, and the
 * *Object helpers build the same keys back for writeMarkFile. Paths in the file are kept relative
 * to the file's folder and made absolute on reading. Writing goes to a hidden draft in the same
 * folder, which is then renamed over the target.
 */
#include "mark_file.h"

#include "carton_list.h"
#include "design_rect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A mark file with its design embedded is a few megabytes; anything far
// larger is not one.
constexpr qint64 kMaxMarkFileSize = 256 * 1024 * 1024;
// Upper bound for cartons.from and cartons.to.
constexpr int kMaxCarton = 999999;
// Bound in millimetres on each of offset.x and offset.y, in both directions, so an offset runs
// from -20 to 20.
constexpr double kOffsetLimitMm = 20.0;

// Reading stops at the first fault, which names its key.
class Reader {
public:
    // Empty until the first fault. Later calls to fail leave it unchanged, so the message always
    // names the first key that went wrong.
    QString error;

    // Returns false so that a check can end with `return r.fail(...)`.
    bool fail(const QString& key, const QString& what) {
        if (error.isEmpty()) error = QStringLiteral("唛头文件无效：“%1”%2").arg(key, what);
        return false;
    }

    std::optional<QJsonObject> object(const QJsonObject& in, const QString& name, const QString& key) {
        const QJsonValue v = in.value(name);
        if (!v.isObject()) {
            // A key that is absent gets a different message from one of the wrong JSON type.
            fail(key, v.isUndefined() ? QStringLiteral("缺少") : QStringLiteral("应为对象"));
            return std::nullopt;
        }
        return v.toObject();
    }

    std::optional<QString> string(const QJsonObject& in, const QString& name, const QString& key) {
        const QJsonValue v = in.value(name);
        if (!v.isString()) {
            fail(key, v.isUndefined() ? QStringLiteral("缺少") : QStringLiteral("应为文字"));
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<double> number(const QJsonObject& in, const QString& name, const QString& key, double low,
                                 double high) {
        const QJsonValue v = in.value(name);
        // A string such as "0.5" fails the isDouble test. A number outside [low, high] fails the
        // range test, for example x = 1.2 against 0..1.
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < low || v.toDouble() > high) {
            fail(key, v.isUndefined() ? QStringLiteral("缺少")
                                      : QStringLiteral("应为 %1 到 %2 之间的数").arg(low).arg(high));
            return std::nullopt;
        }
        return v.toDouble();
    }

    std::optional<int> integer(const QJsonObject& in, const QString& name, const QString& key, int low, int high) {
        const QJsonValue v = in.value(name);
        const double d = v.toDouble();
        // Whole numbers only: 3.5 fails because floor(3.5) is 3. The range is checked on the
        // double, so the cast below always stays in range.
        if (!v.isDouble() || d != std::floor(d) || d < low || d > high) {
            fail(key, v.isUndefined() ? QStringLiteral("缺少")
                                      : QStringLiteral("应为 %1 到 %2 之间的整数").arg(low).arg(high));
            return std::nullopt;
        }
        return static_cast<int>(d);
    }

    std::optional<bool> boolean(const QJsonObject& in, const QString& name, const QString& key) {
        const QJsonValue v = in.value(name);
        if (!v.isBool()) {
            fail(key, v.isUndefined() ? QStringLiteral("缺少") : QStringLiteral("应为 true 或 false"));
            return std::nullopt;
        }
        return v.toBool();
    }

    // Every key of the object is one this version knows.
    bool onlyKeys(const QJsonObject& in, const QString& prefix, std::initializer_list<const char*> known) {
        for (auto it = in.begin(); it != in.end(); ++it) {
            bool ok = false;
            // The key must match one of the known names exactly. The fault is reported as prefix
            // plus key, e.g. "elements[2].colour", so a misspelt key is rejected rather than
            // ignored.
            for (const char* k : known) ok = ok || it.key() == QLatin1String(k);
            if (!ok) return fail(prefix + it.key(), QStringLiteral("无法识别"));
        }
        return true;
    }
};

bool readLook(Reader& r, const QJsonObject& e, const QString& key, MarkElementLook& look) {
    // All six fields are read before any is checked. Since the Reader keeps only the first fault,
    // the error names the earliest bad field in the order x, y, size, face, color, turned.
    const auto x = r.number(e, QStringLiteral("x"), key + QStringLiteral(".x"), 0, 1);
    const auto y = r.number(e, QStringLiteral("y"), key + QStringLiteral(".y"), 0, 1);
    const auto size = r.integer(e, QStringLiteral("size"), key + QStringLiteral(".size"), 10, 300);
    const auto face = r.string(e, QStringLiteral("face"), key + QStringLiteral(".face"));
    const auto color = r.string(e, QStringLiteral("color"), key + QStringLiteral(".color"));
    const auto turned = r.boolean(e, QStringLiteral("turned"), key + QStringLiteral(".turned"));
    if (!x || !y || !size || !face || !color || !turned) return false;
    // The range check alone lets odd sizes through: 11 passes 10..300 and is rejected only here.
    if (*size % 2 != 0) return r.fail(key + QStringLiteral(".size"), QStringLiteral("应为 10 到 300 之间的偶数"));
    const std::optional<lk::ColorRef> rgb = lk::colorFromText(*color);
    if (!rgb) return r.fail(key + QStringLiteral(".color"), QStringLiteral("应为 #rrggbb 形式的颜色"));
    if (!isPrintableNumberAffix(*face)) return r.fail(key + QStringLiteral(".face"), QStringLiteral("不是字体名称"));
    look = {*x, *y, *size, *face, *rgb, *turned};
    return true;
}

// Writes the same six keys that readLook expects, with the color turned back into its text form.
QJsonObject lookObject(const MarkElementLook& look) {
    return QJsonObject{{QStringLiteral("x"), look.x},         {QStringLiteral("y"), look.y},
                       {QStringLiteral("size"), look.size},   {QStringLiteral("face"), look.face},
                       {QStringLiteral("color"), lk::colorText(look.color)}, {QStringLiteral("turned"), look.turned}};
}

bool readNumber(Reader& r, const QJsonObject& e, const QString& key, MarkNumberElement& n) {
    // The element's own keys and its look keys are listed together, since both sit in the one
    // object.
    if (!r.onlyKeys(e, key + QLatin1Char('.'), {"type", "x", "y", "size", "face", "color", "turned", "prefix",
                                                "digits", "suffix", "total"}))
        return false;
    if (!readLook(r, e, key, n.look)) return false;
    const auto prefix = r.string(e, QStringLiteral("prefix"), key + QStringLiteral(".prefix"));
    const auto digits = r.integer(e, QStringLiteral("digits"), key + QStringLiteral(".digits"), 1, kMinDigitsMax);
    const auto suffix = r.string(e, QStringLiteral("suffix"), key + QStringLiteral(".suffix"));
    if (!prefix || !digits || !suffix) return false;
    if (!isAcceptableNumberAffix(*prefix))
        return r.fail(key + QStringLiteral(".prefix"), QStringLiteral("应为不超过 16 个字符、不含控制字符的文字"));
    if (!isAcceptableNumberAffix(*suffix))
        return r.fail(key + QStringLiteral(".suffix"), QStringLiteral("应为不超过 16 个字符、不含控制字符的文字"));
    n.format.prefix = *prefix;
    n.format.minDigits = *digits;
    n.format.suffix = *suffix;
    // "total" takes two forms. A bool sets only whether a total is shown, with total 0. A whole
    // number from 1 up sets a fixed total and turns withTotal on. writeMarkFile produces exactly
    // these two forms.
    const QJsonValue total = e.value(QStringLiteral("total"));
    if (total.isBool()) {
        n.format.withTotal = total.toBool();
        n.format.total = 0;
    } else {
        const auto t = r.integer(e, QStringLiteral("total"), key + QStringLiteral(".total"), 1, kNumberTotalMax);
        if (!t) return false;
        n.format.withTotal = true;
        n.format.total = *t;
    }
    return true;
}

bool readText(Reader& r, const QJsonObject& e, const QString& key, MarkTextElement& t) {
    // The text is read before the look, so a bad text is reported ahead of a bad position.
    if (!r.onlyKeys(e, key + QLatin1Char('.'), {"type", "text", "x", "y", "size", "face", "color", "turned"}))
        return false;
    const auto text = r.string(e, QStringLiteral("text"), key + QStringLiteral(".text"));
    if (!text) return false;
    t.text = *text;
    return readLook(r, e, key, t.look);
}

// The label stock beyond the labels per sheet; every key may be left out
// for its default.
bool readStock(Reader& r, const QJsonObject& root, Mark& m) {
    // Member pointers let one loop read the three optional flags. A key that is absent leaves the
    // Mark's own default.
    const std::pair<const char*, bool Mark::*> flags[] = {
        {"cutLines", &Mark::cutLines}, {"keepProportions", &Mark::keepProportions}, {"designOnly", &Mark::designOnly}};
    for (const auto& [name, field] : flags) {
        const QString key = QLatin1String(name);
        if (!root.contains(key)) continue;
        const auto v = r.boolean(root, key, key);
        if (!v) return false;
        m.*field = *v;
    }
    if (root.contains(QStringLiteral("designRect"))) {
        const auto object = r.object(root, QStringLiteral("designRect"), QStringLiteral("designRect"));
        if (!object) return false;
        QString key, why;
        const std::optional<QRectF> rect = designRectFromObject(*object, QStringLiteral("designRect"), &key, &why);
        // designRectFromObject names the faulty key and the reason itself, and both are passed on
        // unchanged.
        if (!rect) return r.fail(key, why);
        m.designRect = *rect;
    }
    if (root.contains(QStringLiteral("numbers"))) {
        const auto text = r.string(root, QStringLiteral("numbers"), QStringLiteral("numbers"));
        if (!text) return false;
        // Whether each carton belongs to the run is known when the run is.
        const lk::CartonListResult list = lk::readCartonList(*text, [](int) { return true; });
        if (!list.ok()) return r.fail(QStringLiteral("numbers"), QStringLiteral("：") + list.error);
        // An accepted list replaces any reprint list already in the Mark.
        m.reprint = list.cartons;
    }
    if (root.contains(QStringLiteral("startAt"))) {
        // The upper bound is m.perSheet, so readMarkFile must set perSheet before calling
        // readStock. With perSheet 4, startAt may be 1 to 4.
        const auto start = r.integer(root, QStringLiteral("startAt"), QStringLiteral("startAt"), 1, m.perSheet);
        if (!start) return false;
        m.startAt = *start;
    }
    return true;
}

// Parallel to kSymbologyValues: the two arrays must keep the same order and length, because both
// readBarcode and barcodeObject match them by index.
const char* const kSymbologies[] = {"code128", "gs1-128", "qr", "datamatrix"};
const BarcodeSymbology kSymbologyValues[] = {BarcodeSymbology::Code128, BarcodeSymbology::Gs1_128,
                                             BarcodeSymbology::Qr, BarcodeSymbology::DataMatrix};

bool readBarcode(Reader& r, const QJsonObject& e, const QString& key, MarkBarcodeElement& out) {
    if (!r.onlyKeys(e, key + QLatin1Char('.'),
                    {"type", "symbology", "data", "sscc", "x", "y", "width", "height", "text"}))
        return false;
    BarcodeElement& b = out.barcode;
    const auto symbology = r.string(e, QStringLiteral("symbology"), key + QStringLiteral(".symbology"));
    if (!symbology) return false;
    bool known = false;
    for (std::size_t i = 0; i < std::size(kSymbologies); ++i)
        if (*symbology == QLatin1String(kSymbologies[i])) {
            b.symbology = kSymbologyValues[i];
            known = true;
        }
    // Matching is exact and case-sensitive, so "QR" is refused.
    if (!known)
        return r.fail(key + QStringLiteral(".symbology"), QStringLiteral("应为 code128、gs1-128、qr 或 datamatrix"));
    const auto data = r.string(e, QStringLiteral("data"), key + QStringLiteral(".data"));
    if (!data) return false;
    b.data = *data;
    if (e.contains(QStringLiteral("sscc"))) {
        const QString sk = key + QStringLiteral(".sscc");
        const auto sscc = r.object(e, QStringLiteral("sscc"), sk);
        if (!sscc || !r.onlyKeys(*sscc, sk + QLatin1Char('.'), {"extension", "prefix"})) return false;
        // The sscc object is optional. When it is present, both of its keys are required, and the
        // extension must be a single digit from 0 to 9.
        const auto extension = r.integer(*sscc, QStringLiteral("extension"), sk + QStringLiteral(".extension"), 0, 9);
        const auto prefix = r.string(*sscc, QStringLiteral("prefix"), sk + QStringLiteral(".prefix"));
        if (!extension || !prefix) return false;
        // The prefix's digits are checked with the print, which names the element and the carton.
        b.sscc = lk::SsccDefinition{*extension, *prefix};
    }
    const auto x = r.number(e, QStringLiteral("x"), key + QStringLiteral(".x"), 0, 1);
    const auto y = r.number(e, QStringLiteral("y"), key + QStringLiteral(".y"), 0, 1);
    const auto width = r.number(e, QStringLiteral("width"), key + QStringLiteral(".width"), 0, 1);
    const auto height = r.number(e, QStringLiteral("height"), key + QStringLiteral(".height"), 0, 1);
    const auto text = r.boolean(e, QStringLiteral("text"), key + QStringLiteral(".text"));
    if (!x || !y || !width || !height || !text) return false;
    // The ranges allow zero, but a barcode of zero width or height is refused here.
    if (*width <= 0) return r.fail(key + QStringLiteral(".width"), QStringLiteral("应大于 0"));
    if (*height <= 0) return r.fail(key + QStringLiteral(".height"), QStringLiteral("应大于 0"));
    b.xRatio = *x;
    b.yRatio = *y;
    b.widthRatio = *width;
    b.heightRatio = *height;
    b.humanReadable = *text;
    return true;
}

// Writes the keys readBarcode accepts. The "sscc" key is written only when the element has a
// definition.
QJsonObject barcodeObject(const BarcodeElement& b) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("barcode")},
                  {QStringLiteral("data"), b.data},
                  {QStringLiteral("x"), b.xRatio},
                  {QStringLiteral("y"), b.yRatio},
                  {QStringLiteral("width"), b.widthRatio},
                  {QStringLiteral("height"), b.heightRatio},
                  {QStringLiteral("text"), b.humanReadable}};
    for (std::size_t i = 0; i < std::size(kSymbologies); ++i)
        if (kSymbologyValues[i] == b.symbology) o.insert(QStringLiteral("symbology"), QLatin1String(kSymbologies[i]));
    if (b.sscc)
        o.insert(QStringLiteral("sscc"), QJsonObject{{QStringLiteral("extension"), b.sscc->extension},
                                                     {QStringLiteral("prefix"), b.sscc->prefix}});
    return o;
}

// A path as the file keeps it (relative to its folder) and as the program uses it.
QString absoluteFrom(const QDir& folder, const QString& path) { return QDir::cleanPath(folder.absoluteFilePath(path)); }

}  // namespace

// Matches the extension in any case, so "A.LARKSPAN" also counts.
bool isMarkFileName(const QString& path) { return path.endsWith(QLatin1String(".larkspan"), Qt::CaseInsensitive); }

MarkReadResult readMarkFile(const QString& path) {
    MarkReadResult out;
    const QFileInfo info(path);
    QFile file(path);
    // Checking isFile first means a folder or a missing path gets the same read error as a file
    // that cannot be opened.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("无法读取唛头文件：") + QDir::toNativeSeparators(path);
        return out;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxMarkFileSize) {
        out.error = QStringLiteral("唛头文件过大：") + QDir::toNativeSeparators(path);
        return out;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        // The byte offset from the parser goes into the message to help find the fault.
        out.error = QStringLiteral("唛头文件无效：不是 JSON 格式（第 %1 个字节附近）").arg(parseError.offset);
        return out;
    }
    const QJsonObject root = doc.object();
    Reader r;
    const QJsonValue version = root.value(QStringLiteral("larkspan"));
    // A file from a newer version gets its own message asking for an upgrade. Any other bad value
    // of "larkspan" is caught by the integer check inside the lambda.
    if (version.isDouble() && version.toDouble() > kMarkFileVersion) {
        out.error = QStringLiteral("唛头文件的版本较新，请升级 Larkspan");
        return out;
    }
    Mark& m = out.mark;
    const QDir folder = info.absoluteDir();
    // The lambda lets each failed step simply return. Whatever the outcome, control then reaches
    // the single check below.
    [&] {
        if (!r.integer(root, QStringLiteral("larkspan"), QStringLiteral("larkspan"), 1, kMarkFileVersion)) return;
        if (!r.onlyKeys(root, QString(), {"larkspan", "design", "perSheet", "offset", "cartons", "data", "elements",
                                          "cutLines", "keepProportions", "designOnly", "designRect", "numbers",
                                          "startAt"}))
            return;

        const auto design = r.object(root, QStringLiteral("design"), QStringLiteral("design"));
        if (!design) return;
        // When both "jpeg" and "file" are present, the embedded jpeg is used and the file name is
        // ignored.
        if (!r.onlyKeys(*design, QStringLiteral("design."), {"jpeg", "file"})) return;
        if (design->contains(QStringLiteral("jpeg"))) {
            const auto text = r.string(*design, QStringLiteral("jpeg"), QStringLiteral("design.jpeg"));
            if (!text) return;
            const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // The text must be valid base64, and the decoded bytes must start with the two bytes
            // that open a JPEG stream.
            if (!decoded || !decoded.decoded.startsWith("\xFF\xD8")) {
                r.fail(QStringLiteral("design.jpeg"), QStringLiteral("不是 base64 编码的 JPEG 图片"));
                return;
            }
            m.designJpeg = decoded.decoded;
        } else {
            const auto file = r.string(*design, QStringLiteral("file"), QStringLiteral("design.file"));
            if (!file) return;
            if (file->isEmpty()) {
                r.fail(QStringLiteral("design.file"), QStringLiteral("不能为空"));
                return;
            }
            // A relative path is resolved against the mark file's folder, and ".." parts are
            // cleaned out.
            m.designFile = absoluteFrom(folder, *file);
        }

        const auto per = r.integer(root, QStringLiteral("perSheet"), QStringLiteral("perSheet"), 1, 8);
        if (!per) return;
        // The range 1..8 lets through 3, 5, 6 and 7, which are refused here. Only 1, 2, 4 or 8
        // labels fit a sheet.
        if (*per != 1 && *per != 2 && *per != 4 && *per != 8) {
            r.fail(QStringLiteral("perSheet"), QStringLiteral("应为 1、2、4 或 8"));
            return;
        }
        m.perSheet = *per;
        // Runs only after perSheet is set, because readStock bounds startAt by it.
        if (!readStock(r, root, m)) return;

        const auto offset = r.object(root, QStringLiteral("offset"), QStringLiteral("offset"));
        if (!offset || !r.onlyKeys(*offset, QStringLiteral("offset."), {"x", "y"})) return;
        const auto ox = r.number(*offset, QStringLiteral("x"), QStringLiteral("offset.x"), -kOffsetLimitMm, kOffsetLimitMm);
        const auto oy = r.number(*offset, QStringLiteral("y"), QStringLiteral("offset.y"), -kOffsetLimitMm, kOffsetLimitMm);
        if (!ox || !oy) return;
        m.offsetXmm = *ox;
        m.offsetYmm = *oy;

        const auto cartons = r.object(root, QStringLiteral("cartons"), QStringLiteral("cartons"));
        if (!cartons || !r.onlyKeys(*cartons, QStringLiteral("cartons."), {"from", "to"})) return;
        const auto from = r.integer(*cartons, QStringLiteral("from"), QStringLiteral("cartons.from"), 1, kMaxCarton);
        const auto to = r.integer(*cartons, QStringLiteral("to"), QStringLiteral("cartons.to"), 1, kMaxCarton);
        if (!from || !to) return;
        // A range of a single carton is allowed, e.g. from 5 to 5.
        if (*from > *to) {
            r.fail(QStringLiteral("cartons.from"), QStringLiteral("大于“cartons.to”"));
            return;
        }
        m.from = *from;
        m.to = *to;

        if (root.contains(QStringLiteral("data"))) {
            const auto data = r.object(root, QStringLiteral("data"), QStringLiteral("data"));
            if (!data || !r.onlyKeys(*data, QStringLiteral("data."), {"file"})) return;
            const auto file = r.string(*data, QStringLiteral("file"), QStringLiteral("data.file"));
            if (!file) return;
            // An empty "file" is accepted and leaves dataFile empty. The writer omits "data"
            // entirely in that case.
            if (!file->isEmpty()) m.dataFile = absoluteFrom(folder, *file);
        }

        const QJsonValue elements = root.value(QStringLiteral("elements"));
        if (!elements.isArray()) {
            r.fail(QStringLiteral("elements"), elements.isUndefined() ? QStringLiteral("缺少") : QStringLiteral("应为数组"));
            return;
        }
        int numbers = 0;
        const QJsonArray list = elements.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString key = QStringLiteral("elements[%1]").arg(i);
            if (!list[i].isObject()) {
                r.fail(key, QStringLiteral("应为对象"));
                return;
            }
            const QJsonObject e = list[i].toObject();
            const auto type = r.string(e, QStringLiteral("type"), key + QStringLiteral(".type"));
            if (!type) return;
            if (*type == QLatin1String("number")) {
                // The count rises before the element is read, so a second number element is
                // refused even when the first one was valid.
                if (++numbers > 1) {
                    r.fail(key + QStringLiteral(".type"), QStringLiteral("重复：标签只有一个箱号"));
                    return;
                }
                if (!readNumber(r, e, key, m.number)) return;
            } else if (*type == QLatin1String("text")) {
                MarkTextElement t;
                if (!readText(r, e, key, t)) return;
                m.texts.push_back(std::move(t));
            } else if (*type == QLatin1String("barcode")) {
                MarkBarcodeElement b;
                if (!readBarcode(r, e, key, b)) return;
                m.barcodes.push_back(std::move(b));
            } else {
                r.fail(key + QStringLiteral(".type"), QStringLiteral("应为 number、text 或 barcode"));
                return;
            }
        }
        // A mark with only text and barcode elements is refused, since every label needs its
        // carton number.
        if (numbers == 0) r.fail(QStringLiteral("elements"), QStringLiteral("缺少箱号（type 为 number 的元素）"));
    }();
    if (!r.error.isEmpty()) {
        // The Mark is reset so that no partly read values reach the caller alongside an error.
        out.mark = Mark{};
        out.error = r.error;
    }
    return out;
}

QString writeMarkFile(const QString& path, const Mark& m) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    QJsonObject design;
    // An embedded design is written only as "jpeg". Otherwise the design file's path is stored
    // relative to the target's folder, which may differ from the folder it was read from.
    if (!m.designJpeg.isEmpty()) design.insert(QStringLiteral("jpeg"), QString::fromLatin1(m.designJpeg.toBase64()));
    else design.insert(QStringLiteral("file"), folder.relativeFilePath(m.designFile));

    QJsonArray elements;
    QJsonObject number = lookObject(m.number.look);
    number.insert(QStringLiteral("type"), QStringLiteral("number"));
    number.insert(QStringLiteral("prefix"), m.number.format.prefix);
    number.insert(QStringLiteral("digits"), m.number.format.minDigits);
    number.insert(QStringLiteral("suffix"), m.number.format.suffix);
    // withTotal with total 0 is written as true. A total that is set but shown nowhere is written
    // as false, so readNumber reads either form back to the same state.
    if (m.number.format.withTotal && m.number.format.total > 0)
        number.insert(QStringLiteral("total"), m.number.format.total);
    else number.insert(QStringLiteral("total"), m.number.format.withTotal);
    // The number element is always written first, then every text, then every barcode. On reading,
    // the texts and barcodes keep their own order within each kind.
    elements.append(number);
    for (const MarkTextElement& t : m.texts) {
        QJsonObject text = lookObject(t.look);
        text.insert(QStringLiteral("type"), QStringLiteral("text"));
        text.insert(QStringLiteral("text"), t.text);
        elements.append(text);
    }
    for (const MarkBarcodeElement& b : m.barcodes) elements.append(barcodeObject(b.barcode));

    QJsonObject root{
        {QStringLiteral("larkspan"), kMarkFileVersion},
        {QStringLiteral("design"), design},
        {QStringLiteral("perSheet"), m.perSheet},
        {QStringLiteral("offset"), QJsonObject{{QStringLiteral("x"), m.offsetXmm}, {QStringLiteral("y"), m.offsetYmm}}},
        {QStringLiteral("cartons"), QJsonObject{{QStringLiteral("from"), m.from}, {QStringLiteral("to"), m.to}}},
        {QStringLiteral("elements"), elements},
    };
    if (!m.dataFile.isEmpty())
        root.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("file"), folder.relativeFilePath(m.dataFile)}});
    // The label stock only where it differs from the defaults, so that a
    // mark of the defaults is written as it always was.
    if (m.cutLines) root.insert(QStringLiteral("cutLines"), true);
    if (m.keepProportions) root.insert(QStringLiteral("keepProportions"), true);
    if (m.designOnly) root.insert(QStringLiteral("designOnly"), true);
    if (!m.designRect.isEmpty()) root.insert(QStringLiteral("designRect"), designRectObject(m.designRect));
    if (!m.reprint.empty()) root.insert(QStringLiteral("numbers"), lk::cartonListText(m.reprint));
    if (m.startAt != 1) root.insert(QStringLiteral("startAt"), m.startAt);
    // The document is laid out indented, one key per line.
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // The file is complete under a hidden name before it takes its own.
    QTemporaryFile draft(folder.absoluteFilePath(QStringLiteral(".") + info.fileName() + QStringLiteral("-XXXXXX")));
    // The draft's name is a dot, the target's name and a random suffix, in the target's own
    // folder. This keeps the final rename within one folder.
    if (!draft.open()) return QStringLiteral("无法写入文件夹“%1”").arg(QDir::toNativeSeparators(folder.absolutePath()));
    // A short write or a failed flush returns the device's error. The draft is still set to remove
    // itself, so it is deleted when this function returns.
    if (draft.write(bytes) != bytes.size() || !draft.flush()) return draft.errorString();
    // The draft is closed so that all its bytes are on disk before it takes the target's name.
    draft.close();
    // Both names are converted to the file-system encoding that std::rename takes.
    const QByteArray from = QFile::encodeName(draft.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    // Temporary files are private to their owner; the mark gets what a new
    // file of the user gets.
    QFile::setPermissions(draft.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther);
    // On failure the message comes from errno. The draft is still removed because auto-removal has
    // not yet been turned off.
    if (std::rename(from.constData(), to.constData()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    // Auto-removal is turned off only after the rename has succeeded, so the file now under the
    // target's name is not deleted when the QTemporaryFile is destroyed.
    draft.setAutoRemove(false);
    // An empty string means the write succeeded.
    return QString();
}
