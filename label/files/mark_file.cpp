/*
 * Reads and writes mark files: JSON objects of version 1 or 2 describing a label's design, stock,
 * printer, carton run and elements. readMarkFile checks the size, the syntax and the "larkspan"
 * version, then hands a version-aware Reader and an empty Mark to readRoot. readRoot and its
 * helpers read each section in a fixed order, and every problem is recorded on the Reader rather
 * than ending the read. Any recorded problem discards the whole mark and returns one message.
 * writeMarkFile picks the lowest version able to hold the mark through markFileVersion, builds the
 * JSON, and writes it to a hidden draft that is renamed over the target.
 */
#include "mark_file.h"

#include "base64_text.h"
#include "carton_list.h"
#include "design_rect.h"
#include "element_visit.h"
#include "json_keys.h"
#include "output_format.h"
#include "packing_list.h"
#include "untrusted_text.h"
#include "user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A mark file with its design embedded is a few megabytes; anything far
// larger is not one.
constexpr qint64 kMaxMarkFileSize = 256 * 1024 * 1024;
// Highest carton number accepted for cartons.from and cartons.to; both must also be at least 1.
constexpr int kMaxCarton = 999999;
// offset.x and offset.y are accepted from -20 to 20 millimetres, bounds included.
constexpr double kOffsetLimitMm = 20.0;
// The problems a message lists; the rest are counted.
constexpr int kProblemsShown = 10;
// CUPS takes a queue name of up to 127 characters.
constexpr qsizetype kQueueNameLength = 127;

// Reading goes on past a fault, so that one message can say every problem
// of the file; each names its key.
class Reader {
public:
    // Collects problems across the whole read. The version passed in decides which keys are
    // required and which keys and element kinds are known.
    explicit Reader(int version) : version_(version) {}
    int version() const { return version_; }
    // Whether every key has to be there, as version 1 asks.
    bool strict() const { return version_ == 1; }

    // problems holds at most kProblemsShown texts, while count counts every problem, so message
    // can say how many were left out.
    QStringList problems;
    int count = 0;

    // Returns false so that a check can both report and record its result, as onlyKeys does. Each
    // problem starts with its key, quoted and passed through shownText.
    bool fail(const QString& key, const QString& what) {
        if (++count <= kProblemsShown) problems << QStringLiteral("“") + lk::shownText(key) + QStringLiteral("”") + what;
        return false;
    }

    // With 13 problems, the first 10 are joined and the text ends with a note that 3 more exist.
    QString message() const {
        QString out = QStringLiteral("唛头文件无效：") + problems.join(QStringLiteral("；"));
        if (count > kProblemsShown)
            out += QStringLiteral("；另有 ") + QString::number(count - kProblemsShown) + QStringLiteral(" 处问题");
        return out;
    }

    // A value that may be left out where the version gives it a default:
    // nothing when it is left out and may be.
    bool absent(const QJsonObject& in, const QString& name, const QString& key, bool required) {
        // Returns false when the key is present, so the caller goes on to read it. When the key is
        // missing it returns true, and it records a problem only if the key is required.
        if (in.contains(name)) return false;
        if (required) fail(key, QStringLiteral("缺少"));
        return true;
    }

    std::optional<QJsonObject> object(const QJsonObject& in, const QString& name, const QString& key) {
        const QJsonValue v = in.value(name);
        if (!v.isObject()) {
            // An undefined value means the key is missing; any other non-object is reported as the
            // wrong type.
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
        // Rejects non-numbers, infinities and values outside low..high, with both bounds included:
        // for 0..1, 1.0 passes and 1.01 fails.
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
        // The number must be whole (4.0 reads as 4, 4.5 fails) and within range. isDouble is
        // tested first, and the range check comes before the cast, so the cast always fits an int.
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

    std::optional<lk::ColorRef> color(const QJsonObject& in, const QString& name, const QString& key) {
        // A value that is not a string has already been reported by string; a string that is not a
        // colour gets its own problem, and nothing is returned.
        const auto text = string(in, name, key);
        if (!text) return std::nullopt;
        const std::optional<lk::ColorRef> rgb = lk::colorFromText(*text);
        if (!rgb) fail(key, QStringLiteral("应为 #rrggbb 形式的颜色"));
        return rgb;
    }

    // Every key of the object is one this version knows; false when one is not.
    bool onlyKeys(const QJsonObject& in, const QString& prefix, std::initializer_list<const char*> known) {
        // Every unknown key is reported, not only the first. The prefix makes the full path, e.g.
        // "elements[0]." with "foo" gives "elements[0].foo".
        bool ok = true;
        for (auto it = in.begin(); it != in.end(); ++it) {
            bool listed = false;
            for (const char* k : known) listed = listed || it.key() == QLatin1String(k);
            if (!listed) ok = fail(prefix + it.key(), QStringLiteral("无法识别"));
        }
        return ok;
    }

private:
    int version_;
};

// Joins a path and a member: "elements[3]" and "x" give "elements[3].x".
QString sub(const QString& key, const char* name) { return key + QLatin1Char('.') + QLatin1String(name); }

// A value with a default in version 2: read when present (or required).
template <typename T, typename Read>
void optionalValue(Reader& r, const QJsonObject& e, const QString& key, const char* name, T& out, Read read) {
    // In version 1 a missing key is reported and skipped. In version 2 it leaves out at its
    // default. A present but invalid value is reported by read, and out keeps its old value.
    if (r.absent(e, QLatin1String(name), sub(key, name), r.strict())) return;
    if (const auto v = read(QLatin1String(name), sub(key, name))) out = *v;
}

// A number's or a text's look. The place is required in every version.
struct Look {
    // These defaults are what version 2 uses for any look key left out.
    double x = 0, y = 0;
    int size = 50;
    QString face;
    lk::ColorRef color = 0;
    bool turned = false;
};

void readLook(Reader& r, const QJsonObject& e, const QString& key, Look& look) {
    if (const auto x = r.number(e, QStringLiteral("x"), sub(key, "x"), 0, 1)) look.x = *x;
    if (const auto y = r.number(e, QStringLiteral("y"), sub(key, "y"), 0, 1)) look.y = *y;
    optionalValue(r, e, key, "size", look.size, [&](const QString& n, const QString& k) -> std::optional<int> {
        const auto size = r.integer(e, n, k, 10, 300);
        // The size must be an even whole number from 10 to 300: 52 passes and 51 fails. A value
        // out of range is already reported by integer and never reaches the even check.
        if (size && *size % 2 != 0) {
            r.fail(k, QStringLiteral("应为 10 到 300 之间的偶数"));
            return std::nullopt;
        }
        return size;
    });
    optionalValue(r, e, key, "face", look.face, [&](const QString& n, const QString& k) -> std::optional<QString> {
        const auto face = r.string(e, n, k);
        // A face must pass isPrintableNumberAffix and be at most kFaceNameMaxLength characters
        // long; the message names the length rule when length is the fault.
        if (face && (!isPrintableNumberAffix(*face) || face->size() > kFaceNameMaxLength)) {
            r.fail(k, face->size() > kFaceNameMaxLength
                          ? QStringLiteral("不是字体名称（最多 %1 个字符）").arg(kFaceNameMaxLength)
                          : QStringLiteral("不是字体名称"));
            return std::nullopt;
        }
        return face;
    });
    optionalValue(r, e, key, "color", look.color, [&](const QString& n, const QString& k) { return r.color(e, n, k); });
    optionalValue(r, e, key, "turned", look.turned, [&](const QString& n, const QString& k) { return r.boolean(e, n, k); });
}

// Writes all six look keys every time, so a written element carries every key version 1 requires.
QJsonObject lookObject(double x, double y, int size, const QString& face, lk::ColorRef color, bool turned) {
    return QJsonObject{{QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("face"), face},
                       {QStringLiteral("color"), lk::colorText(color)},
                       {QStringLiteral("turned"), turned}};
}

// A text's or a barcode data's template: at most kMaxTemplateLength
// characters, and only characters that print as they read.
std::optional<QString> templateText(Reader& r, const QJsonObject& e, const QString& name, const QString& key) {
    // Length is checked before printability, so an overlong text reports only its length. For an
    // unprintable character, the character itself is shown in the message through shownText.
    const auto text = r.string(e, name, key);
    if (!text) return std::nullopt;
    if (text->size() > kMaxTemplateLength) {
        r.fail(key, QStringLiteral("过长：") + QString::number(text->size()) + QStringLiteral(" 个字符（最多 ") +
                        QString::number(kMaxTemplateLength) + QStringLiteral(" 个）"));
        return std::nullopt;
    }
    if (const std::optional<qsizetype> at = lk::firstUnprintable(*text, true)) {
        r.fail(key, QStringLiteral("含有不可见的控制字符或格式字符（") + lk::shownText(text->mid(*at, 1)) +
                        QStringLiteral("），印出的文字会与看到的不同"));
        return std::nullopt;
    }
    return text;
}

// The carton number's format: in version 1 on the number element, in
// version 2 the mark's "format" (where a number element may still carry
// it, and must then agree).
struct FormatReading {
    // given stays false until a "format" object or a number element supplies at least one format
    // key.
    bool given = false;  // read from "format" or a number element already
    CartonNumberFormat format;
};

// Starts from what is known already, so keys left out keep the earlier values. Only a reading that
// gives some key is compared with the earlier one. Example: "format" gives prefix "A" and a number
// element gives prefix "B"; the element's key is reported and the earlier format is kept.
void readFormat(Reader& r, const QJsonObject& e, const QString& key, bool required, FormatReading& out) {
    // The keys given go over what is known already, and must agree with it.
    CartonNumberFormat f = out.format;
    bool any = false;
    const auto affix = [&](const char* name, QString& field) {
        // A key that is present counts as given even when its value is refused; the refused field
        // then keeps its earlier value.
        if (r.absent(e, QLatin1String(name), sub(key, name), required)) return;
        any = true;
        const auto text = r.string(e, QLatin1String(name), sub(key, name));
        if (!text) return;
        if (!isAcceptableNumberAffix(*text)) {
            r.fail(sub(key, name), QStringLiteral("应为不超过 16 个字符、不含控制字符的文字"));
            return;
        }
        field = *text;
    };
    affix("prefix", f.prefix);
    if (!r.absent(e, QStringLiteral("digits"), sub(key, "digits"), required)) {
        any = true;
        if (const auto d = r.integer(e, QStringLiteral("digits"), sub(key, "digits"), 1, kMinDigitsMax)) f.minDigits = *d;
    }
    affix("suffix", f.suffix);
    if (!r.absent(e, QStringLiteral("total"), sub(key, "total"), required)) {
        any = true;
        const QJsonValue total = e.value(QStringLiteral("total"));
        // total is either a boolean, saying whether a total is shown, or a whole number that also
        // turns it on. For example, 40 gives withTotal true and total 40, while false gives
        // withTotal false and leaves total as it was.
        if (total.isBool()) {
            f.withTotal = total.toBool();
        } else if (const auto t = r.integer(e, QStringLiteral("total"), sub(key, "total"), 1, kNumberTotalMax)) {
            f.withTotal = true;
            f.total = *t;
        }
    }
    if (!any) return;
    if (out.given && f != out.format) {
        r.fail(key, QStringLiteral("的箱号格式与“format”或前面的箱号不同"));
        return;
    }
    out.given = true;
    out.format = f;
}

// The total is written as a number only when it is shown and positive, otherwise as the boolean.
// Both forms read back through readFormat, so withTotal true with total 0 becomes "total": true.
QJsonObject formatObject(const CartonNumberFormat& f) {
    QJsonObject o{{QStringLiteral("prefix"), f.prefix},
                  {QStringLiteral("digits"), f.minDigits},
                  {QStringLiteral("suffix"), f.suffix}};
    if (f.withTotal && f.total > 0) o.insert(QStringLiteral("total"), f.total);
    else o.insert(QStringLiteral("total"), f.withTotal);
    return o;
}

// The number element itself holds only its look. Its format keys feed the shared FormatReading
// (required in version 1), which reaches m.numberFormat at the end of readRoot.
void readNumber(Reader& r, const QJsonObject& e, const QString& key, FormatReading& format, Mark& m) {
    r.onlyKeys(e, key + QLatin1Char('.'),
               {"type", "x", "y", "size", "face", "color", "turned", "prefix", "digits", "suffix", "total"});
    Look look;
    readLook(r, e, key, look);
    readFormat(r, e, key, r.strict(), format);
    m.elements.emplace_back(
        NumberElement{look.x, look.y, look.size, look.face, look.color, look.turned ? 1 : 0});
}

void readText(Reader& r, const QJsonObject& e, const QString& key, Mark& m) {
    r.onlyKeys(e, key + QLatin1Char('.'), {"type", "text", "x", "y", "size", "face", "color", "turned"});
    TextElement t;
    optionalValue(r, e, key, "text", t.text,
                  [&](const QString& n, const QString& k) { return templateText(r, e, n, k); });
    Look look;
    readLook(r, e, key, look);
    t.xRatio = look.x;
    t.yRatio = look.y;
    // The file's size is a height on a label 665 high: size 50 gives a ratio of about 0.0752. The
    // writer turns the ratio back into an even size.
    t.heightRatio = static_cast<double>(look.size) / 665;
    t.fontFace = look.face;
    t.fontColor = look.color;
    t.textDirection = look.turned ? 1 : 0;
    m.elements.emplace_back(std::move(t));
}

// A box on the label: x, y, width and height, each a fraction of the
// label's; the box not empty.
struct Box {
    // A region with every side as a fraction of the label.
    double x = 0, y = 0, width = 0, height = 0;
};
void readBox(Reader& r, const QJsonObject& e, const QString& key, Box& box) {
    if (const auto v = r.number(e, QStringLiteral("x"), sub(key, "x"), 0, 1)) box.x = *v;
    if (const auto v = r.number(e, QStringLiteral("y"), sub(key, "y"), 0, 1)) box.y = *v;
    if (const auto v = r.number(e, QStringLiteral("width"), sub(key, "width"), 0, 1)) {
        // Zero passes the 0..1 range but not this check. The value is stored either way, which
        // does no harm, because any problem makes readMarkFile discard the mark.
        if (*v <= 0) r.fail(sub(key, "width"), QStringLiteral("应大于 0"));
        box.width = *v;
    }
    if (const auto v = r.number(e, QStringLiteral("height"), sub(key, "height"), 0, 1)) {
        if (*v <= 0) r.fail(sub(key, "height"), QStringLiteral("应大于 0"));
        box.height = *v;
    }
}
QJsonObject boxObject(const char* type, double x, double y, double width, double height) {
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), width},
                       {QStringLiteral("height"), height}};
}

// Parallel tables: the same index maps a file name to its symbology. Both reading and writing scan
// them, so a new symbology needs an entry at the same place in both.
const char* const kSymbologies[] = {"code128", "gs1-128", "qr", "datamatrix"};
const BarcodeSymbology kSymbologyValues[] = {BarcodeSymbology::Code128, BarcodeSymbology::Gs1_128,
                                             BarcodeSymbology::Qr, BarcodeSymbology::DataMatrix};

void readBarcode(Reader& r, const QJsonObject& e, const QString& key, Mark& m) {
    r.onlyKeys(e, key + QLatin1Char('.'), {"type", "symbology", "data", "sscc", "x", "y", "width", "height", "text"});
    BarcodeElement b;
    // The data used when version 2 leaves "data" out.
    b.data = QStringLiteral("{n}");
    optionalValue(r, e, key, "symbology", b.symbology,
                  [&](const QString& n, const QString& k) -> std::optional<BarcodeSymbology> {
                      const auto symbology = r.string(e, n, k);
                      if (!symbology) return std::nullopt;
                      for (std::size_t i = 0; i < std::size(kSymbologies); ++i)
                          if (*symbology == QLatin1String(kSymbologies[i])) return kSymbologyValues[i];
                      r.fail(k, QStringLiteral("应为 code128、gs1-128、qr 或 datamatrix"));
                      return std::nullopt;
                  });
    optionalValue(r, e, key, "data", b.data,
                  [&](const QString& n, const QString& k) { return templateText(r, e, n, k); });
    // "sscc" is optional in both versions. Version 1 knows only extension and prefix; version 2
    // also takes serial ("ledger" or "carton"), which defaults to ledger.
    if (e.contains(QStringLiteral("sscc"))) {
        const QString sk = sub(key, "sscc");
        if (const auto sscc = r.object(e, QStringLiteral("sscc"), sk)) {
            if (r.strict()) r.onlyKeys(*sscc, sk + QLatin1Char('.'), {"extension", "prefix"});
            else r.onlyKeys(*sscc, sk + QLatin1Char('.'), {"extension", "prefix", "serial"});
            const auto extension = r.integer(*sscc, QStringLiteral("extension"), sub(sk, "extension"), 0, 9);
            const auto prefix = r.string(*sscc, QStringLiteral("prefix"), sub(sk, "prefix"));
            lk::SsccSerial serial = lk::SsccSerial::Ledger;
            if (!r.strict() && sscc->contains(QStringLiteral("serial"))) {
                const QString serialKey = sub(sk, "serial");
                if (const auto text = r.string(*sscc, QStringLiteral("serial"), serialKey)) {
                    if (*text == QLatin1String("carton")) serial = lk::SsccSerial::Carton;
                    else if (*text != QLatin1String("ledger")) r.fail(serialKey, QStringLiteral("应为 ledger 或 carton"));
                }
            }
            // The prefix's digits are checked with the print, which names the element and the carton.
            if (extension && prefix) b.sscc = lk::SsccDefinition{*extension, *prefix, serial};
        }
    }
    Box box;
    readBox(r, e, key, box);
    b.xRatio = box.x;
    b.yRatio = box.y;
    b.widthRatio = box.width;
    b.heightRatio = box.height;
    optionalValue(r, e, key, "text", b.humanReadable,
                  [&](const QString& n, const QString& k) { return r.boolean(e, n, k); });
    m.elements.emplace_back(std::move(b));
}

QJsonObject barcodeObject(const BarcodeElement& b) {
    QJsonObject o = boxObject("barcode", b.xRatio, b.yRatio, b.widthRatio, b.heightRatio);
    o.insert(QStringLiteral("data"), b.data);
    o.insert(QStringLiteral("text"), b.humanReadable);
    for (std::size_t i = 0; i < std::size(kSymbologies); ++i)
        if (kSymbologyValues[i] == b.symbology) o.insert(QStringLiteral("symbology"), QLatin1String(kSymbologies[i]));
    // A serial is written only for carton, so a ledger sscc keeps only the keys version 1 knows;
    // markFileVersion picks version 2 for carton.
    if (b.sscc) {
        QJsonObject sscc{{QStringLiteral("extension"), b.sscc->extension}, {QStringLiteral("prefix"), b.sscc->prefix}};
        if (b.sscc->serial == lk::SsccSerial::Carton) sscc.insert(QStringLiteral("serial"), QStringLiteral("carton"));
        o.insert(QStringLiteral("sscc"), sscc);
    }
    return o;
}

// A line's or an outline's width and colour.
void readStroke(Reader& r, const QJsonObject& e, const QString& key, double& widthMm, lk::ColorRef& color) {
    // "line" is a width in millimetres, from kStrokeMinMm to kStrokeMaxMm.
    optionalValue(r, e, key, "line", widthMm, [&](const QString& n, const QString& k) {
        return r.number(e, n, k, kStrokeMinMm, kStrokeMaxMm);
    });
    optionalValue(r, e, key, "color", color, [&](const QString& n, const QString& k) { return r.color(e, n, k); });
}

void readLine(Reader& r, const QJsonObject& e, const QString& key, Mark& m) {
    r.onlyKeys(e, key + QLatin1Char('.'), {"type", "x1", "y1", "x2", "y2", "line", "color"});
    LineElement l;
    // Member pointers let one loop read all four ends, each a fraction from 0 to 1.
    const std::pair<const char*, double LineElement::*> ends[] = {
        {"x1", &LineElement::x1}, {"y1", &LineElement::y1}, {"x2", &LineElement::x2}, {"y2", &LineElement::y2}};
    for (const auto& [name, field] : ends)
        if (const auto v = r.number(e, QLatin1String(name), sub(key, name), 0, 1)) l.*field = *v;
    readStroke(r, e, key, l.widthMm, l.color);
    m.elements.emplace_back(l);
}

void readShape(Reader& r, const QJsonObject& e, const QString& key, FramedShape& shape) {
    Box box;
    readBox(r, e, key, box);
    shape.xRatio = box.x;
    shape.yRatio = box.y;
    shape.widthRatio = box.width;
    shape.heightRatio = box.height;
    readStroke(r, e, key, shape.lineMm, shape.color);
    // A fill that is absent or null means no fill; any other value must be a colour. shapeObject
    // writes null for no fill, which reads back the same.
    if (e.contains(QStringLiteral("fill")) && !e.value(QStringLiteral("fill")).isNull())
        shape.fill = r.color(e, QStringLiteral("fill"), sub(key, "fill"));
}

QJsonObject shapeObject(const char* type, const FramedShape& s) {
    QJsonObject o = boxObject(type, s.xRatio, s.yRatio, s.widthRatio, s.heightRatio);
    o.insert(QStringLiteral("line"), s.lineMm);
    o.insert(QStringLiteral("color"), lk::colorText(s.color));
    o.insert(QStringLiteral("fill"), s.fill ? QJsonValue(lk::colorText(*s.fill)) : QJsonValue(QJsonValue::Null));
    return o;
}

// A path as the file keeps it (relative to its folder) and as the program uses it.
QString absoluteFrom(const QDir& folder, const QString& path) { return QDir::cleanPath(folder.absoluteFilePath(path)); }

// Reading a picture is bounded by what the mark's pictures may decode to
// together.
struct PictureBudget {
    // One budget is shared by all the pictures of one read. Each decoded picture subtracts its
    // pixels, and what is left limits the next decode.
    qint64 pixelsLeft = kMaxPicturePixels;
};

void readPicture(Reader& r, const QJsonObject& e, const QString& key, const QDir& folder, PictureBudget& budget,
                 Mark& m) {
    r.onlyKeys(e, key + QLatin1Char('.'), {"type", "x", "y", "width", "height", "png", "jpeg", "file"});
    PictureElement p;
    Box box;
    readBox(r, e, key, box);
    p.xRatio = box.x;
    p.yRatio = box.y;
    p.widthRatio = box.width;
    p.heightRatio = box.height;
    // Exactly one source is allowed: none, or two or more, is a problem.
    const int given = int(e.contains(QStringLiteral("png"))) + int(e.contains(QStringLiteral("jpeg"))) +
                      int(e.contains(QStringLiteral("file")));
    if (given != 1) {
        r.fail(key, given == 0 ? QStringLiteral("缺少图片（png、jpeg 或 file）")
                               : QStringLiteral("只能有 png、jpeg、file 中的一个"));
        return;
    }
    QByteArray bytes;
    QString k;
    if (e.contains(QStringLiteral("file"))) {
        k = sub(key, "file");
        const auto name = r.string(e, QStringLiteral("file"), k);
        if (!name) return;
        if (name->isEmpty()) {
            r.fail(k, QStringLiteral("不能为空"));
            return;
        }
        p.file = absoluteFrom(folder, *name);
        QFile file(p.file);
        // Only a regular file of the user's: a pipe or a device would block
        // or never end, and the system's folders hold no picture.
        if (const lk::UserFileProblem problem = lk::userFileProblem(p.file);
            problem != lk::UserFileProblem::None && problem != lk::UserFileProblem::Missing) {
            r.fail(k, QStringLiteral("：“") + lk::shownText(QDir::toNativeSeparators(p.file)) + QStringLiteral("”") +
                          lk::userFileProblemText(p.file, problem));
            return;
        }
        if (!QFileInfo(p.file).isFile() || !file.open(QIODevice::ReadOnly)) {
            r.fail(k, QStringLiteral("无法读取：") + lk::shownText(QDir::toNativeSeparators(p.file)));
            return;
        }
        // At most one byte past kMaxPictureBytes is read, so a longer file never loads in full.
        bytes = file.read(kMaxPictureBytes + 1);
    } else {
        const bool png = e.contains(QStringLiteral("png"));
        k = sub(key, png ? "png" : "jpeg");
        const auto text = r.string(e, QLatin1String(png ? "png" : "jpeg"), k);
        if (!text) return;
        std::optional<QByteArray> decoded = decodeBase64(*text);
        if (!decoded) {
            r.fail(k, QStringLiteral("不是 base64 编码的图片"));
            return;
        }
        bytes = std::move(*decoded);
        // The bytes must match their key: a PNG starts with 0x89 "PNG", a JPEG with FF D8. A png
        // key holding a JPEG is refused, and so is the reverse.
        const bool isPng = bytes.startsWith("\x89PNG");
        if (png != isPng || (!png && !bytes.startsWith("\xFF\xD8"))) {
            r.fail(k, png ? QStringLiteral("不是 PNG 图片") : QStringLiteral("不是 JPEG 图片"));
            return;
        }
    }
    QString why;
    std::optional<LabelPicture> picture = LabelPicture::decode(bytes, &why, budget.pixelsLeft);
    if (!picture) {
        r.fail(k, QStringLiteral("：") + why);
        return;
    }
    // Only a picture that decoded within the budget spends from it.
    budget.pixelsLeft -= picture->pixels();
    p.picture = std::move(*picture);
    m.elements.emplace_back(std::move(p));
}

QJsonObject pictureObject(const PictureElement& p, const QDir& folder) {
    QJsonObject o = boxObject("picture", p.xRatio, p.yRatio, p.widthRatio, p.heightRatio);
    // A picture from a file is written as a path relative to the mark's folder; otherwise its
    // bytes are embedded as base64 under the key its format names.
    if (!p.file.isEmpty()) o.insert(QStringLiteral("file"), folder.relativeFilePath(p.file));
    else o.insert(QLatin1String(p.picture.format()), QString::fromLatin1(p.picture.bytes().toBase64()));
    return o;
}

// The label stock beyond the labels per sheet; every key may be left out
// for its default.
void readStock(Reader& r, const QJsonObject& root, Mark& m) {
    // These flags are optional in every version and keep the Mark's defaults when left out.
    const std::pair<const char*, bool Mark::*> flags[] = {
        {"cutLines", &Mark::cutLines}, {"keepProportions", &Mark::keepProportions}, {"designOnly", &Mark::designOnly}};
    for (const auto& [name, field] : flags) {
        const QString key = QLatin1String(name);
        if (!root.contains(key)) continue;
        if (const auto v = r.boolean(root, key, key)) m.*field = *v;
    }
    if (root.contains(QStringLiteral("designRect"))) {
        if (const auto object = r.object(root, QStringLiteral("designRect"), QStringLiteral("designRect"))) {
            QString key, why;
            // designRectFromObject names the failing key itself, so the problem appears under a
            // key such as "designRect.width".
            const std::optional<QRectF> rect = designRectFromObject(*object, QStringLiteral("designRect"), &key, &why);
            if (rect) m.designRect = *rect;
            else r.fail(key, why);
        }
    }
    if (root.contains(QStringLiteral("numbers"))) {
        if (const auto text = r.string(root, QStringLiteral("numbers"), QStringLiteral("numbers"))) {
            // Whether each carton belongs to the run is known when the run is.
            const lk::CartonListResult list = lk::readCartonList(*text, [](int) { return true; });
            if (list.ok()) m.reprint = list.cartons;
            else r.fail(QStringLiteral("numbers"), QStringLiteral("：") + list.error);
        }
    }
    if (root.contains(QStringLiteral("startAt"))) {
        // startAt runs from 1 to m.perSheet. readRoot reads perSheet before calling readStock, so
        // with four per sheet, 5 is refused.
        if (const auto start = r.integer(root, QStringLiteral("startAt"), QStringLiteral("startAt"), 1, m.perSheet))
            m.startAt = *start;
    }
}

// The printer the mark is made for: its language (an output format's name,
// "pdf" or "zpl", default "pdf") and resolution (203, 300 or 600 dots per
// inch; a label printer's language needs one).
void readPrinter(Reader& r, const QJsonObject& root, Mark& m) {
    // Called only for version 2, and only when "printer" is present.
    const auto printer = r.object(root, QStringLiteral("printer"), QStringLiteral("printer"));
    if (!printer) return;
    r.onlyKeys(*printer, QStringLiteral("printer."), {"language", "dpi", "queue", "file"});
    if (printer->contains(QStringLiteral("language"))) {
        if (const auto language = r.string(*printer, QStringLiteral("language"), QStringLiteral("printer.language"))) {
            if (const OutputFormat* format = outputFormatNamed(*language)) m.printer.language = format->language;
            else r.fail(QStringLiteral("printer.language"), QStringLiteral("应为 ") + outputFormatNames());
        }
    }
    if (printer->contains(QStringLiteral("dpi"))) {
        // Exactly one of the three, and said so whatever else it is.
        const QJsonValue v = printer->value(QStringLiteral("dpi"));
        const double dpi = v.toDouble();
        // Clamping before the cast keeps a huge value such as 1e9 from overflowing; it becomes 1e6
        // and fails isPrinterDpi.
        if (!v.isDouble() || dpi != std::floor(dpi) || !isPrinterDpi(static_cast<int>(std::clamp(dpi, 0.0, 1e6))))
            r.fail(QStringLiteral("printer.dpi"), QStringLiteral("应为 203、300 或 600"));
        else m.printer.dpi = static_cast<int>(dpi);
    } else if (const OutputFormat& format = outputFormat(m.printer.language); format.needsDpi) {
        r.fail(QStringLiteral("printer.dpi"), QStringLiteral("缺少：%1 需要打印机的分辨率（203、300 或 600）")
                                                  .arg(QString::fromUtf8(format.displayName)));
    }
    // Where the window printed it last: a queue's name (as CUPS allows one:
    // printable, no space, "/" or "#"), or a file.
    if (printer->contains(QStringLiteral("queue"))) {
        if (const auto queue = r.string(*printer, QStringLiteral("queue"), QStringLiteral("printer.queue"))) {
            // A valid queue name has 1 to 127 characters, all printable, with no whitespace, "/"
            // or "#".
            const bool valid = !queue->isEmpty() && queue->size() <= kQueueNameLength &&
                               std::all_of(queue->begin(), queue->end(), [](QChar c) {
                                   return c.isPrint() && !c.isSpace() && c != QLatin1Char('/') && c != QLatin1Char('#');
                               });
            if (valid) m.lastPrinter.queue = *queue;
            else r.fail(QStringLiteral("printer.queue"), QStringLiteral("应为打印机的名称"));
        }
    }
    if (printer->contains(QStringLiteral("file"))) {
        if (const auto file = r.boolean(*printer, QStringLiteral("file"), QStringLiteral("printer.file"))) {
            // The queue is read before this, so file true beside a queue is refused. The writer
            // writes "file" only when there is no queue.
            if (*file && !m.lastPrinter.queue.isEmpty())
                r.fail(QStringLiteral("printer.file"), QStringLiteral("不能与 printer.queue 同时使用"));
            else m.lastPrinter.toFile = *file;
        }
    }
}

void readDesign(Reader& r, const QJsonObject& root, const QDir& folder, Mark& m) {
    // The design is required in version 1 and optional in version 2.
    if (r.absent(root, QStringLiteral("design"), QStringLiteral("design"), r.strict())) return;
    const auto design = r.object(root, QStringLiteral("design"), QStringLiteral("design"));
    if (!design) return;
    r.onlyKeys(*design, QStringLiteral("design."), {"jpeg", "file"});
    // When both "jpeg" and "file" are given, the embedded JPEG wins and "file" is ignored. When
    // neither is given, reading "file" reports it missing.
    if (design->contains(QStringLiteral("jpeg"))) {
        const auto text = r.string(*design, QStringLiteral("jpeg"), QStringLiteral("design.jpeg"));
        if (!text) return;
        std::optional<QByteArray> decoded = decodeBase64(*text);
        // The embedded design must decode from base64 and start with the JPEG marker FF D8.
        if (!decoded || !decoded->startsWith("\xFF\xD8")) {
            r.fail(QStringLiteral("design.jpeg"), QStringLiteral("不是 base64 编码的 JPEG 图片"));
            return;
        }
        m.designJpeg = std::move(*decoded);
        return;
    }
    const auto file = r.string(*design, QStringLiteral("file"), QStringLiteral("design.file"));
    if (!file) return;
    if (file->isEmpty()) r.fail(QStringLiteral("design.file"), QStringLiteral("不能为空"));
    else m.designFile = absoluteFrom(folder, *file);
}

// The order of reading matters. perSheet comes before the stock, which bounds startAt by it.
// "format" comes before the elements, so each number element is compared with it. numberFormat is
// set only after every element is read.
void readRoot(Reader& r, const QJsonObject& root, const QDir& folder, Mark& m) {
    if (r.strict())
        r.onlyKeys(root, QString(), {"larkspan", "design", "perSheet", "offset", "cartons", "data", "elements",
                                     "cutLines", "keepProportions", "designOnly", "designRect", "numbers", "startAt"});
    else
        r.onlyKeys(root, QString(), {"larkspan", "paper", "design", "perSheet", "offset", "cartons", "data", "format",
                                     "elements", "cutLines", "keepProportions", "designOnly", "designRect", "numbers",
                                     "startAt", "printer", "order"});

    if (root.contains(QStringLiteral("paper"))) {
        if (const auto text = r.string(root, QStringLiteral("paper"), QStringLiteral("paper"))) {
            m.paper = paperFromText(*text);
            if (!m.paper) r.fail(QStringLiteral("paper"), QStringLiteral("应为 ") + paperTextRule());
        }
    }
    readDesign(r, root, folder, m);

    if (!r.absent(root, QStringLiteral("perSheet"), QStringLiteral("perSheet"), r.strict())) {
        // A whole number from 1 to 8, and then only 1, 2, 4 or 8, so 3 is refused with its own
        // message.
        if (const auto per = r.integer(root, QStringLiteral("perSheet"), QStringLiteral("perSheet"), 1, 8)) {
            if (*per != 1 && *per != 2 && *per != 4 && *per != 8)
                r.fail(QStringLiteral("perSheet"), QStringLiteral("应为 1、2、4 或 8"));
            else m.perSheet = *per;
        }
    }
    readStock(r, root, m);
    if (!r.strict() && root.contains(QStringLiteral("printer"))) readPrinter(r, root, m);

    if (!r.absent(root, QStringLiteral("offset"), QStringLiteral("offset"), r.strict())) {
        if (const auto offset = r.object(root, QStringLiteral("offset"), QStringLiteral("offset"))) {
            r.onlyKeys(*offset, QStringLiteral("offset."), {"x", "y"});
            const std::pair<const char*, double Mark::*> axes[] = {{"x", &Mark::offsetXmm}, {"y", &Mark::offsetYmm}};
            for (const auto& [name, field] : axes) {
                const QString key = QStringLiteral("offset.") + QLatin1String(name);
                // Within "offset", x and y are each required in version 1 and default in version
                // 2.
                if (r.absent(*offset, QLatin1String(name), key, r.strict())) continue;
                if (const auto v = r.number(*offset, QLatin1String(name), key, -kOffsetLimitMm, kOffsetLimitMm)) m.*field = *v;
            }
        }
    }

    if (r.absent(root, QStringLiteral("cartons"), QStringLiteral("cartons"), r.strict())) {
        // Only version 2 may leave the run out; markFileVersion writes version 2 for such a mark.
        m.cartonsGiven = false;
    } else if (const auto cartons = r.object(root, QStringLiteral("cartons"), QStringLiteral("cartons"))) {
        r.onlyKeys(*cartons, QStringLiteral("cartons."), {"from", "to"});
        const auto from = r.integer(*cartons, QStringLiteral("from"), QStringLiteral("cartons.from"), 1, kMaxCarton);
        const auto to = r.integer(*cartons, QStringLiteral("to"), QStringLiteral("cartons.to"), 1, kMaxCarton);
        // from equal to to is one carton. The run is stored only when both ends are valid and in
        // order.
        if (from && to && *from > *to) {
            r.fail(QStringLiteral("cartons.from"), QStringLiteral("大于“cartons.to”"));
        } else if (from && to) {
            m.from = *from;
            m.to = *to;
        }
    }

    if (root.contains(QStringLiteral("data"))) {
        if (const auto data = r.object(root, QStringLiteral("data"), QStringLiteral("data"))) {
            if (r.strict()) r.onlyKeys(*data, QStringLiteral("data."), {"file"});
            else r.onlyKeys(*data, QStringLiteral("data."), {"file", "cartonColumn"});
            if (const auto file = r.string(*data, QStringLiteral("file"), QStringLiteral("data.file"))) {
                // An empty file name leaves dataFile empty with no problem.
                if (!file->isEmpty()) m.dataFile = absoluteFrom(folder, *file);
                // A list not there yet is said when it is read; one that can
                // never be a list is refused with the mark.
                const lk::UserFileProblem problem =
                    m.dataFile.isEmpty() ? lk::UserFileProblem::None : lk::userFileProblem(m.dataFile);
                if (problem != lk::UserFileProblem::None && problem != lk::UserFileProblem::Missing)
                    r.fail(QStringLiteral("data.file"), QStringLiteral("：“") +
                                                            lk::shownText(QDir::toNativeSeparators(m.dataFile)) +
                                                            QStringLiteral("”") + lk::userFileProblemText(m.dataFile, problem));
            }
            // Whether the list holds the column is known once the list is read.
            if (!r.strict() && data->contains(QStringLiteral("cartonColumn"))) {
                const QString key = QStringLiteral("data.cartonColumn");
                if (const auto column = r.string(*data, QStringLiteral("cartonColumn"), key)) {
                    const QString name = column->trimmed();
                    // The trimmed name must have 1 to kMaxCartonColumnName characters, with
                    // nothing unprintable and no braces. It also needs data.file, which is read
                    // just above.
                    if (name.isEmpty() || name.size() > lk::kMaxCartonColumnName)
                        r.fail(key, QStringLiteral("应为 1 到 %1 个字符的列名").arg(lk::kMaxCartonColumnName));
                    else if (lk::firstUnprintable(name, true) || name.contains(u'{') || name.contains(u'}'))
                        r.fail(key, QStringLiteral("不是装箱单的列名"));
                    else if (m.dataFile.isEmpty())
                        r.fail(key, QStringLiteral("需要“data.file”"));
                    else m.cartonColumn = name;
                }
            }
        }
    }

    if (!r.strict() && root.contains(QStringLiteral("order")))
        if (const auto order = templateText(r, root, QStringLiteral("order"), QStringLiteral("order"))) m.order = *order;

    // In version 1 the first number element sets the format. In version 2 "format" sets it, and
    // number elements may repeat it but must agree.
    FormatReading format;
    if (!r.strict() && root.contains(QStringLiteral("format"))) {
        if (const auto object = r.object(root, QStringLiteral("format"), QStringLiteral("format"))) {
            r.onlyKeys(*object, QStringLiteral("format."), {"prefix", "digits", "suffix", "total"});
            readFormat(r, *object, QStringLiteral("format"), false, format);
        }
    }

    if (r.absent(root, QStringLiteral("elements"), QStringLiteral("elements"), r.strict())) return;
    const QJsonValue elements = root.value(QStringLiteral("elements"));
    if (!elements.isArray()) {
        r.fail(QStringLiteral("elements"), QStringLiteral("应为数组"));
        return;
    }
    const QJsonArray list = elements.toArray();
    // Marks come from strangers: the work one can cause is bounded.
    if (list.size() > kMaxMarkElements) {
        r.fail(QStringLiteral("elements"), QStringLiteral("有 ") + QString::number(list.size()) +
                                               QStringLiteral(" 个元素，最多 ") + QString::number(kMaxMarkElements) +
                                               QStringLiteral(" 个"));
        return;
    }
    const QString kinds = r.strict() ? QStringLiteral("应为 number、text 或 barcode")
                                     : QStringLiteral("应为 number、text、barcode、line、box、ellipse 或 picture");
    PictureBudget pictures;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString key = QStringLiteral("elements[") + QString::number(i) + QLatin1Char(']');
        if (!list[i].isObject()) {
            r.fail(key, QStringLiteral("应为对象"));
            continue;
        }
        const QJsonObject e = list[i].toObject();
        const auto type = r.string(e, QStringLiteral("type"), sub(key, "type"));
        if (!type) continue;
        if (*type == QLatin1String("number")) {
            // Version 1 allows one number element; a second one is refused without being read.
            if (r.strict() && countOf(m.elements, ElementKind::Number) > 0) {
                r.fail(sub(key, "type"), QStringLiteral("重复：标签只有一个箱号"));
                continue;
            }
            readNumber(r, e, key, format, m);
        } else if (*type == QLatin1String("text")) {
            readText(r, e, key, m);
        } else if (*type == QLatin1String("barcode")) {
            readBarcode(r, e, key, m);
        } else if (!r.strict() && *type == QLatin1String("line")) {
            readLine(r, e, key, m);
        } else if (!r.strict() && (*type == QLatin1String("box") || *type == QLatin1String("ellipse"))) {
            const bool box = *type == QLatin1String("box");
            // Box and ellipse share their keys; "diamond" is listed for both so that on an ellipse
            // it gets the clearer message below rather than "unknown".
            r.onlyKeys(e, key + QLatin1Char('.'), {"type", "x", "y", "width", "height", "line", "color", "fill", "diamond"});
            if (!box && e.contains(QStringLiteral("diamond"))) r.fail(sub(key, "diamond"), QStringLiteral("只用于方框"));
            FramedShape shape;
            readShape(r, e, key, shape);
            if (box) {
                BoxElement b{shape};
                if (e.contains(QStringLiteral("diamond")))
                    if (const auto d = r.boolean(e, QStringLiteral("diamond"), sub(key, "diamond"))) b.diamond = *d;
                m.elements.emplace_back(b);
            } else {
                m.elements.emplace_back(EllipseElement{shape});
            }
        } else if (!r.strict() && *type == QLatin1String("picture")) {
            readPicture(r, e, key, folder, pictures, m);
        } else {
            r.fail(sub(key, "type"), kinds);
        }
    }
    // Version 1 requires its number element.
    if (r.strict() && countOf(m.elements, ElementKind::Number) == 0)
        r.fail(QStringLiteral("elements"), QStringLiteral("缺少箱号（type 为 number 的元素）"));
    m.numberFormat = format.format;
}

}  // namespace

// Any path ending in ".larkspan", in any letter case.
bool isMarkFileName(const QString& path) { return path.endsWith(QLatin1String(".larkspan"), Qt::CaseInsensitive); }

MarkReadResult readMarkFile(const QString& path) {
    MarkReadResult out;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("无法读取唛头文件：") + lk::shownText(QDir::toNativeSeparators(path), 200);
        return out;
    }
    // The size is checked before reading. The read below is also capped, so a file that grew after
    // the check still yields at most one byte past the limit.
    if (file.size() > kMaxMarkFileSize) {
        out.error = QStringLiteral("唛头文件过大：") + lk::shownText(QDir::toNativeSeparators(path), 200);
        return out;
    }
    const QByteArray bytes = file.read(kMaxMarkFileSize + 1);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        out.error = QStringLiteral("唛头文件无效：不是 JSON 格式（第 %1 个字节附近）").arg(parseError.offset);
        return out;
    }
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QStringLiteral("larkspan"));
    // A newer version is caught before the range check, so larkspan 3 with kMarkFileVersion 2 gets
    // the upgrade message instead of a range problem.
    if (version.isDouble() && version.toDouble() > kMarkFileVersion) {
        out.error = QStringLiteral("唛头文件的版本较新，请升级 Larkspan");
        return out;
    }
    {
        // Without a version the rest cannot be read as anything.
        Reader check(1);
        // A throwaway Reader reuses integer's rules: the version must be a whole number from 1 to
        // kMarkFileVersion, so 1.5 or "2" ends the read here with that one problem.
        if (!check.integer(root, QStringLiteral("larkspan"), QStringLiteral("larkspan"), 1, kMarkFileVersion)) {
            out.error = check.message();
            return out;
        }
    }
    // The check above makes the version whole and in range, so toInt is exact.
    Reader r(version.toInt());
    // JSON leaves a key given twice to the reader, which keeps the last: a
    // file that says two things is refused instead.
    if (const std::optional<QString> twice = lk::firstDuplicateKey(bytes)) r.fail(*twice, QStringLiteral("重复"));
    readRoot(r, root, info.absoluteDir(), out.mark);
    // Any problem discards everything read, so the caller gets either a whole mark or an error,
    // never a partial mark.
    if (r.count > 0) {
        out.mark = Mark{};
        out.error = r.message();
    }
    return out;
}

// Version 1 is chosen only when the mark uses nothing version 2 added and its elements follow
// version 1's order. For example, [number, text, barcode] gives 1, while [number, barcode, text]
// or [text, number] gives 2. A mark with no design, or without a carton run, also needs version 2.
int markFileVersion(const Mark& m) {
    if (m.paper || !m.hasDesign() || !m.cartonsGiven || !m.printer.isDefault() || !m.lastPrinter.isDefault() ||
        !m.cartonColumn.isEmpty() || !m.order.isEmpty())
        return 2;
    for (const BarcodeElement* b : elementsOf<BarcodeElement>(m.elements))
        if (b->sscc && b->sscc->serial == lk::SsccSerial::Carton) return 2;
    if (m.elements.empty() || elementKind(m.elements.front()) != ElementKind::Number) return 2;
    // Then the texts, then the barcodes, and nothing else.
    ElementKind last = ElementKind::Text;
    for (std::size_t i = 1; i < m.elements.size(); ++i) {
        const ElementKind kind = elementKind(m.elements[i]);
        if (kind != ElementKind::Text && kind != ElementKind::Barcode) return 2;
        if (kind == ElementKind::Text && last == ElementKind::Barcode) return 2;
        last = kind;
    }
    return 1;
}

QString writeMarkFile(const QString& path, const Mark& m) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const int version = markFileVersion(m);

    QJsonArray elements;
    for (const LabelElement& element : m.elements) {
        // Every kind has its keys: a kind without them does not compile.
        visitKinds(
            element,
            [&](const NumberElement& e) {
                // A number element's look; its type is added beside it.
                QJsonObject o = lookObject(e.xRatio, e.yRatio, e.size, e.fontFace, e.fontColor, e.textDirection == 1);
                o.insert(QStringLiteral("type"), QStringLiteral("number"));
                // Version 1 keeps the format on its one number.
                if (version == 1) {
                    const QJsonObject format = formatObject(m.numberFormat);
                    for (auto it = format.begin(); it != format.end(); ++it) o.insert(it.key(), it.value());
                }
                elements.append(o);
            },
            [&](const TextElement& e) {
                // The size a mark file holds: an even cell height on a label 665 high.
                const int size = std::clamp(static_cast<int>(std::lround(e.heightRatio * 665 / 2)) * 2, 10, 300);
                QJsonObject o = lookObject(e.xRatio, e.yRatio, size, e.fontFace, e.fontColor, e.textDirection == 1);
                o.insert(QStringLiteral("type"), QStringLiteral("text"));
                o.insert(QStringLiteral("text"), e.text);
                elements.append(o);
            },
            [&](const BarcodeElement& e) { elements.append(barcodeObject(e)); },
            [&](const LineElement& e) {
                elements.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("line")},
                                            {QStringLiteral("x1"), e.x1},
                                            {QStringLiteral("y1"), e.y1},
                                            {QStringLiteral("x2"), e.x2},
                                            {QStringLiteral("y2"), e.y2},
                                            {QStringLiteral("line"), e.widthMm},
                                            {QStringLiteral("color"), lk::colorText(e.color)}});
            },
            [&](const BoxElement& e) {
                QJsonObject o = shapeObject("box", e);
                if (e.diamond) o.insert(QStringLiteral("diamond"), true);
                elements.append(o);
            },
            [&](const EllipseElement& e) { elements.append(shapeObject("ellipse", e)); },
            [&](const PictureElement& e) { elements.append(pictureObject(e, folder)); });
    }

    // These keys are always written, since version 1 requires every one of them.
    QJsonObject root{
        {QStringLiteral("larkspan"), version},
        {QStringLiteral("perSheet"), m.perSheet},
        {QStringLiteral("offset"), QJsonObject{{QStringLiteral("x"), m.offsetXmm}, {QStringLiteral("y"), m.offsetYmm}}},
        {QStringLiteral("elements"), elements},
    };
    if (m.hasDesign()) {
        QJsonObject design;
        // An embedded design is written as base64; otherwise its file path is written relative to
        // the mark's folder.
        if (!m.designJpeg.isEmpty()) design.insert(QStringLiteral("jpeg"), QString::fromLatin1(m.designJpeg.toBase64()));
        else design.insert(QStringLiteral("file"), folder.relativeFilePath(m.designFile));
        root.insert(QStringLiteral("design"), design);
    }
    if (m.cartonsGiven)
        root.insert(QStringLiteral("cartons"), QJsonObject{{QStringLiteral("from"), m.from}, {QStringLiteral("to"), m.to}});
    // These keys are written only in version 2, because version 1's key list would refuse them.
    // "format" is then always present, even at its defaults.
    if (version >= 2) {
        root.insert(QStringLiteral("format"), formatObject(m.numberFormat));
        if (m.paper) root.insert(QStringLiteral("paper"), m.paper->text);
        if (!m.order.isEmpty()) root.insert(QStringLiteral("order"), m.order);
        if (!m.printer.isDefault() || !m.lastPrinter.isDefault()) {
            QJsonObject printer{
                {QStringLiteral("language"), QLatin1String(outputFormat(m.printer.language).name)}};
            // dpi is written only when one is set, and "file" only when there is no queue,
            // matching what readPrinter accepts.
            if (m.printer.dpi > 0) printer.insert(QStringLiteral("dpi"), m.printer.dpi);
            if (!m.lastPrinter.queue.isEmpty()) printer.insert(QStringLiteral("queue"), m.lastPrinter.queue);
            else if (m.lastPrinter.toFile) printer.insert(QStringLiteral("file"), true);
            root.insert(QStringLiteral("printer"), printer);
        }
    }
    if (!m.dataFile.isEmpty()) {
        QJsonObject data{{QStringLiteral("file"), folder.relativeFilePath(m.dataFile)}};
        if (!m.cartonColumn.isEmpty()) data.insert(QStringLiteral("cartonColumn"), m.cartonColumn);
        root.insert(QStringLiteral("data"), data);
    }
    // The label stock only where it differs from the defaults, so that a
    // mark of the defaults is written as it always was.
    if (m.cutLines) root.insert(QStringLiteral("cutLines"), true);
    if (m.keepProportions) root.insert(QStringLiteral("keepProportions"), true);
    if (m.designOnly) root.insert(QStringLiteral("designOnly"), true);
    if (!m.designRect.isEmpty()) root.insert(QStringLiteral("designRect"), designRectObject(m.designRect));
    if (!m.reprint.empty()) root.insert(QStringLiteral("numbers"), lk::cartonListText(m.reprint));
    if (m.startAt != 1) root.insert(QStringLiteral("startAt"), m.startAt);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // The file is complete under a hidden name before it takes its own.
    QTemporaryFile draft(folder.absoluteFilePath(QStringLiteral(".") + info.fileName() + QStringLiteral("-XXXXXX")));
    if (!draft.open()) return QStringLiteral("无法写入文件夹“%1”").arg(QDir::toNativeSeparators(folder.absolutePath()));
    // On a short write or a failed flush the error is returned, and the draft, still set to
    // auto-remove, is deleted.
    if (draft.write(bytes) != bytes.size() || !draft.flush()) return draft.errorString();
    draft.close();
    const QByteArray from = QFile::encodeName(draft.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    // Temporary files are private to their owner; the mark gets what a new
    // file of the user gets.
    QFile::setPermissions(draft.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther);
    // The finished draft takes the mark's name; on failure the system's error text is returned and
    // the draft is removed.
    if (std::rename(from.constData(), to.constData()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    // After the rename the draft's name is gone; auto-removal is turned off so the destructor
    // leaves the file alone.
    draft.setAutoRemove(false);
    // An empty string means success.
    return QString();
}
