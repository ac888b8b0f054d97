// Mark files: what is written comes back, and what is not a valid mark is
// refused with a message that names its key, never misread.

#include "base64_text.h"
#include "mark_file.h"
#include "mark_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A JPEG's first bytes are all the reader checks of an embedded design.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A46494600") + QByteArray(64, 'x');

// The sample mark exercises most fields: an embedded design, two labels per sheet, a negative and
// a positive offset, and cartons 121 to 300. It also has a data file under the given folder, a
// number element and two text elements, one with placeholders over two lines and one with doubled
// braces. Writing it inside that folder lets the writer store the data path relative to the file.
Mark sampleMark(const QDir& folder) {
    Mark m;
    m.designJpeg = kJpeg;
    m.perSheet = 2;
    m.offsetXmm = -1.5;
    m.offsetYmm = 0.7;
    m.from = 121;
    m.to = 300;
    m.dataFile = folder.absoluteFilePath(QStringLiteral("lists/packing.xlsx"));
    // The number has size 60, the Liberation Sans face, colour rgbRef(200, 0, 0) and 1 as its last
    // field.
    m.elements.emplace_back(NumberElement{0.25, 0.5, 60, QStringLiteral("Liberation Sans"), lk::rgbRef(200, 0, 0), 1});
    m.numberFormat = {QStringLiteral("C/NO. "), 3, QStringLiteral(" 箱"), true, 0};
    // Text sizes are given as fractions of 665, here 30 / 665; the second text names a face and
    // colour 0x00FF00.
    m.elements.emplace_back(TextElement{QStringLiteral("PO: {PO}\n毛重 {毛重} KG"), 0.1, 0.8, 30.0 / 665, QString(), 0, 0});
    m.elements.emplace_back(TextElement{QStringLiteral("{{literal}}"), 0.5, 0.1, 12.0 / 665, QStringLiteral("DejaVu Sans"),
                                        0x00FF00, 0});
    return m;
}

// The ASSERT returns only from this helper, not from the calling test. The file is closed by
// QFile's destructor on return, so the text is on disk before it is read.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(MarkFile, WhatIsWrittenComesBackWithPathsRelativeToTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const Mark m = sampleMark(folder);
    const QString path = folder.absoluteFilePath(QStringLiteral("acme.larkspan"));
    // writeMarkFile returns an empty string on success and a message otherwise, so a failure
    // prints that message.
    ASSERT_EQ(writeMarkFile(path, m), QString());
    // Written whole under its own name, with no draft left beside it.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("acme.larkspan")});

    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // Mark equality covers every field, so any field lost or altered by the round trip fails here.
    EXPECT_EQ(read.mark, m);

    // The packing list's path is kept relative, so the folder can move.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes must hold the quoted relative path, not the absolute path of the temporary
    // folder.
    EXPECT_TRUE(f.readAll().contains("\"lists/packing.xlsx\""));
}

// This swaps the embedded design for a design file and writes three number formats: total off,
// total on with 0, and total on with 250. Each write to the same path replaces the one before, and
// each must read back equal.
TEST(MarkFile, TotalsAndDesignFilesKeepTheirMeaning) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    Mark m = sampleMark(folder);
    m.designJpeg.clear();
    m.designFile = folder.absoluteFilePath(QStringLiteral("mark.docx"));
    for (const CartonNumberFormat& f : {CartonNumberFormat{QString(), 1, QString(), false, 0},
                                        CartonNumberFormat{QString(), 1, QString(), true, 0},
                                        CartonNumberFormat{QString(), 1, QString(), true, 250}}) {
        m.numberFormat = f;
        const QString path = folder.absoluteFilePath(QStringLiteral("m.larkspan"));
        ASSERT_EQ(writeMarkFile(path, m), QString());
        const MarkReadResult read = readMarkFile(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.mark, m);
    }
}

// Every case differs from a valid file in one place. The check at the end shows that this same
// text is read, so each refusal comes from the changed part alone.
TEST(MarkFile, InvalidFilesAreRefusedNamingTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
    const QByteArray design = "\"design\": {\"jpeg\": \"" + kJpeg.toBase64() + "\"}";
    const QByteArray number =
        "{\"type\": \"number\", \"x\": 0.5, \"y\": 0.5, \"size\": 50, \"face\": \"\", \"color\": \"#000000\", "
        "\"turned\": false, \"prefix\": \"\", \"digits\": 1, \"suffix\": \"\", \"total\": false}";
    // The second argument holds extra root keys and must end with ", ", because the elements key
    // follows it directly.
    const auto file = [&](const QByteArray& version, const QByteArray& rest, const QByteArray& elements) {
        return "{\"larkspan\": " + version + ", " + design + ", \"perSheet\": 1, \"offset\": {\"x\": 0, \"y\": 0}, " +
               rest + "\"elements\": [" + elements + "]}";
    };
    const QByteArray cartons = "\"cartons\": {\"from\": 1, \"to\": 10}, ";
    struct Case {
        QByteArray text;
        const char* says;
    };
    // The cases cover a newer version (3) and version 0, text that is not JSON, a missing
    // "cartons", from 20 above to 10, a "to" of 1000000 and an unknown root key. They also cover
    // no elements at all, a second number element, size 51 where 50 is read, x 1.5, a colour name,
    // 7 digits, a prefix holding U+202E, a text element without text, an unknown type, and design
    // bytes that are not a JPEG.
    const Case cases[] = {
        {file("3", cartons, number), "唛头文件的版本较新，请升级 Larkspan"},
        {file("0", cartons, number), "“larkspan”"},
        {"not json", "不是 JSON"},
        {file("1", "", number), "“cartons”缺少"},
        {file("1", "\"cartons\": {\"from\": 20, \"to\": 10}, ", number), "“cartons.from”"},
        {file("1", "\"cartons\": {\"from\": 1, \"to\": 1000000}, ", number), "“cartons.to”"},
        {file("1", cartons + "\"colour\": 1, ", number), "“colour”无法识别"},
        {file("1", cartons, ""), "缺少箱号"},
        {file("1", cartons, number + ", " + number), "“elements[1].type”"},
        {file("1", cartons, QByteArray(number).replace("\"size\": 50", "\"size\": 51")), "“elements[0].size”"},
        {file("1", cartons, QByteArray(number).replace("\"x\": 0.5", "\"x\": 1.5")), "“elements[0].x”"},
        {file("1", cartons, QByteArray(number).replace("#000000", "red")), "“elements[0].color”"},
        {file("1", cartons, QByteArray(number).replace("\"digits\": 1", "\"digits\": 7")), "“elements[0].digits”"},
        {file("1", cartons, QByteArray(number).replace("\"prefix\": \"\"", "\"prefix\": \"\\u202e\"")),
         "“elements[0].prefix”"},
        {file("1", cartons, number + ", {\"type\": \"text\", \"x\": 0, \"y\": 0}"), "“elements[1].text”"},
        {file("1", cartons, number + ", {\"type\": \"logo\"}"), "“elements[1].type”"},
        {QByteArray(file("1", cartons, number)).replace(kJpeg.toBase64(), "bm90IGEgcGljdHVyZQ=="), "“design.jpeg”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeText(path, c.text);
        const MarkReadResult read = readMarkFile(path);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.says))) << read.error.toStdString();
        // Every refusal returns a default Mark, so a caller never sees a partly read mark.
        EXPECT_EQ(read.mark, Mark{});
    }
    // The same text with every value in range is read.
    writeText(path, file("1", cartons, number));
    EXPECT_TRUE(readMarkFile(path).ok()) << readMarkFile(path).error.toStdString();
}

TEST(MarkFile, LabelStockComesBackAndDefaultsAreNotWritten) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString path = folder.absoluteFilePath(QStringLiteral("stock.larkspan"));
    // EXPECT is used instead of ASSERT because gtest's ASSERT needs a function returning void, and
    // this lambda returns the key list. QJsonObject::keys() comes back sorted.
    auto rootKeys = [&path] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object().keys();
    };

    // A mark of the defaults is written with the keys it always had.
    Mark plain = sampleMark(folder);
    plain.perSheet = 1;
    ASSERT_EQ(writeMarkFile(path, plain), QString());
    // With perSheet 1 and no sheet options set, exactly these seven root keys are written and none
    // of the label stock keys.
    EXPECT_EQ(rootKeys(), (QStringList{"cartons", "data", "design", "elements", "larkspan", "offset", "perSheet"}));
    EXPECT_EQ(readMarkFile(path).mark, plain);

    // Across 2, 4 and 8 each flag takes both values: 2 has cutLines off, keepProportions off and
    // designOnly on; 4 has on, on and off; 8 has on, off and on. startAt equals perSheet, the
    // highest slot allowed.
    for (int per : {2, 4, 8}) {
        SCOPED_TRACE(per);
        Mark m = sampleMark(folder);
        m.perSheet = per;
        m.cutLines = per != 2;
        m.keepProportions = per == 4;
        m.designOnly = per != 4;
        m.designRect = QRectF(0, 0.25, 1, 0.5);
        m.reprint = {17, 45, 102, 103, 104, 105, 9, 9};
        m.startAt = per;
        ASSERT_EQ(writeMarkFile(path, m), QString());
        const MarkReadResult read = readMarkFile(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.mark, m);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        // The reprint list as a clerk types it, in its own order.
        EXPECT_EQ(root.value(QStringLiteral("numbers")).toString(), QStringLiteral("17, 45, 102-105, 9, 9"));
        // "keepProportions" is written only when it is true.
        EXPECT_EQ(root.contains(QStringLiteral("keepProportions")), m.keepProportions);
    }
}

TEST(MarkFile, LabelStockOutOfRangeIsRefusedNamingTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
    // The head is a valid root without "perSheet" that ends in ", ". Each case adds its keys, and
    // the closing brace is appended when the file is written.
    const QByteArray head = "{\"larkspan\": 1, \"design\": {\"jpeg\": \"" + kJpeg.toBase64() +
                            "\"}, \"offset\": {\"x\": 0, \"y\": 0}, \"cartons\": {\"from\": 1, \"to\": 10}, "
                            "\"elements\": [{\"type\": \"number\", \"x\": 0.5, \"y\": 0.5, \"size\": 50, \"face\": \"\", "
                            "\"color\": \"#000000\", \"turned\": false, \"prefix\": \"\", \"digits\": 1, \"suffix\": \"\", "
                            "\"total\": false}], ";
    const QByteArray rect = "\"designRect\": {\"x\": 0, \"y\": 0.25, \"width\": 1, \"height\": 0.5}";
    struct Case {
        QByteArray rest;
        const char* says;  // empty: read
    };
    // The cases require perSheet to be 1, 2, 4 or 8 and the flags to be JSON booleans. designRect
    // must be an object with all four keys and no others, a width above 0, and x + width ≤ 1; 0.6
    // + 0.5 = 1.1 passes the right edge. "numbers" must be text of carton numbers, and startAt
    // must lie from 1 to perSheet, so 3 is refused with 2 and 0 with 8.
    const Case cases[] = {
        {"\"perSheet\": 4, \"startAt\": 4, \"cutLines\": true, " + rect, ""},
        {"\"perSheet\": 3", "“perSheet”应为 1、2、4 或 8"},
        {"\"perSheet\": 16", "“perSheet”"},
        {"\"perSheet\": 1, \"cutLines\": \"yes\"", "“cutLines”应为 true 或 false"},
        {"\"perSheet\": 1, \"keepProportions\": 1", "“keepProportions”"},
        {"\"perSheet\": 1, \"designOnly\": null", "“designOnly”"},
        {"\"perSheet\": 1, \"designRect\": [0, 0, 1, 1]", "“designRect”应为对象"},
        {"\"perSheet\": 1, \"designRect\": {\"x\": 0, \"y\": 0, \"width\": 1}", "“designRect.height”缺少"},
        {"\"perSheet\": 1, \"designRect\": {\"x\": 0.6, \"y\": 0, \"width\": 0.5, \"height\": 1}",
         "“designRect.width”超出页面右边"},
        {"\"perSheet\": 1, \"designRect\": {\"x\": 0, \"y\": 0, \"width\": 0, \"height\": 1}", "“designRect.width”"},
        {"\"perSheet\": 1, \"designRect\": {\"x\": 0, \"y\": 0, \"w\": 1, \"height\": 1}", "“designRect.w”无法识别"},
        {"\"perSheet\": 1, \"numbers\": \"17, 10a\"", "“numbers”：补打箱号中的“10a”不是箱号"},
        {"\"perSheet\": 1, \"numbers\": 17", "“numbers”应为文字"},
        {"\"perSheet\": 2, \"startAt\": 3", "“startAt”应为 1 到 2 之间的整数"},
        {"\"perSheet\": 8, \"startAt\": 0", "“startAt”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest.toStdString());
        writeText(path, head + c.rest + "}");
        const MarkReadResult read = readMarkFile(path);
        // An empty expected message marks a case that must be read without error.
        if (*c.says == 0) {
            EXPECT_TRUE(read.ok()) << read.error.toStdString();
            continue;
        }
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.says))) << read.error.toStdString();
        EXPECT_EQ(read.mark, Mark{});
    }
}

// One barcode of each symbology is added: GS1-128 with an SSCC definition, QR with placeholders,
// Code128 over the whole label and DataMatrix with doubled braces. All of them must survive the
// round trip.
TEST(MarkFile, BarcodeElementsComeBackAndAreReadStrictly) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    Mark m = sampleMark(folder);
    BarcodeElement sscc{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                        lk::SsccDefinition{3, QStringLiteral("6901234")}, 0.05, 0.6, 0.9, 0.15, true};
    BarcodeElement qr{BarcodeSymbology::Qr, QStringLiteral("PO {PO} C/NO. {n}/{N}"), std::nullopt, 0.6, 0.1, 0.3, 0.25,
                      false};
    BarcodeElement code128{BarcodeSymbology::Code128, QStringLiteral("{n}"), std::nullopt, 0, 0, 1, 1, true};
    BarcodeElement datamatrix{BarcodeSymbology::DataMatrix, QStringLiteral("{{PO}}"), std::nullopt, 0.1, 0.1, 0.2, 0.2,
                              false};
    for (const BarcodeElement& b : {sscc, qr, code128, datamatrix}) m.elements.emplace_back(b);
    const QString path = folder.absoluteFilePath(QStringLiteral("barcodes.larkspan"));
    ASSERT_EQ(writeMarkFile(path, m), QString());
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark, m);

    const QByteArray design = "\"design\": {\"jpeg\": \"" + kJpeg.toBase64() + "\"}";
    const QByteArray number =
        "{\"type\": \"number\", \"x\": 0.5, \"y\": 0.5, \"size\": 50, \"face\": \"\", \"color\": \"#000000\", "
        "\"turned\": false, \"prefix\": \"\", \"digits\": 1, \"suffix\": \"\", \"total\": false}";
    const QByteArray barcode =
        "{\"type\": \"barcode\", \"symbology\": \"gs1-128\", \"data\": \"(00){SSCC}\", "
        "\"sscc\": {\"extension\": 0, \"prefix\": \"6901234\"}, \"x\": 0.1, \"y\": 0.6, \"width\": 0.8, "
        "\"height\": 0.2, \"text\": true}";
    // The barcode always follows a valid number element, so every message names elements[1].
    const auto file = [&](const QByteArray& element) {
        return "{\"larkspan\": 1, " + design +
               ", \"perSheet\": 1, \"offset\": {\"x\": 0, \"y\": 0}, \"cartons\": {\"from\": 1, \"to\": 10}, "
               "\"elements\": [" + number + ", " + element + "]}";
    };
    struct Case {
        QByteArray element;
        const char* says;
    };
    // The cases cover an unknown symbology, non-text data, extension 10, a prefix given as a
    // number, a missing extension, an unknown key inside "sscc", width 0, height 1.2, a
    // non-boolean "text", a missing "text", and "turned", which a barcode does not take.
    const Case cases[] = {
        {QByteArray(barcode).replace("gs1-128", "ean13"), "“elements[1].symbology”应为 code128、gs1-128、qr 或 datamatrix"},
        {QByteArray(barcode).replace("\"data\": \"(00){SSCC}\"", "\"data\": 7"), "“elements[1].data”应为文字"},
        {QByteArray(barcode).replace("\"extension\": 0", "\"extension\": 10"), "“elements[1].sscc.extension”"},
        {QByteArray(barcode).replace("\"prefix\": \"6901234\"", "\"prefix\": 6901234"), "“elements[1].sscc.prefix”"},
        {QByteArray(barcode).replace("\"extension\": 0, ", ""), "“elements[1].sscc.extension”缺少"},
        {QByteArray(barcode).replace("\"prefix\": \"6901234\"", "\"prefix\": \"6901234\", \"gln\": 1"),
         "“elements[1].sscc.gln”无法识别"},
        {QByteArray(barcode).replace("\"width\": 0.8", "\"width\": 0"), "“elements[1].width”应大于 0"},
        {QByteArray(barcode).replace("\"height\": 0.2", "\"height\": 1.2"), "“elements[1].height”"},
        {QByteArray(barcode).replace("\"text\": true", "\"text\": 1"), "“elements[1].text”"},
        {QByteArray(barcode).replace(", \"text\": true", ""), "“elements[1].text”缺少"},
        {QByteArray(barcode).replace("\"text\": true", "\"text\": true, \"turned\": false"),
         "“elements[1].turned”无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.toStdString());
        writeText(path, file(c.element));
        const MarkReadResult bad = readMarkFile(path);
        // These cases check the message and the emptied mark but not ok().
        EXPECT_TRUE(bad.error.contains(QString::fromUtf8(c.says))) << bad.error.toStdString();
        EXPECT_EQ(bad.mark, Mark{});
    }
    // The same element with every value in range is read; "sscc" is optional.
    writeText(path, file(barcode));
    EXPECT_TRUE(readMarkFile(path).ok()) << readMarkFile(path).error.toStdString();
    // Removing the whole "sscc" object still gives a readable barcode, whose sscc is empty.
    writeText(path, file(QByteArray(barcode).replace("\"sscc\": {\"extension\": 0, \"prefix\": \"6901234\"}, ", "")));
    const MarkReadResult plain = readMarkFile(path);
    ASSERT_TRUE(plain.ok()) << plain.error.toStdString();
    const std::vector<const BarcodeElement*> barcodes = elementsOf<BarcodeElement>(plain.mark.elements);
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_FALSE(barcodes[0]->sscc.has_value());
}

TEST(MarkFile, AFolderThatCannotTakeTheFileIsSaidAndNothingIsLeft) {
    QTemporaryDir dir;
    // The folder "missing" does not exist under the temporary folder, so the write cannot create
    // the file.
    const QString path = dir.filePath(QStringLiteral("missing/acme.larkspan"));
    EXPECT_FALSE(writeMarkFile(path, sampleMark(QDir(dir.path()))).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// A PNG chunk's check value (CRC-32 of ISO 3309).
quint32 crc32(const QByteArray& bytes) {
    // The register starts as all ones, and each byte is XORed into its low bits, then shifted out
    // one bit at a time. 0 − (crc & 1) is all ones when the low bit is set and zero otherwise, so
    // the reflected polynomial 0xEDB88320 is applied only on those shifts. The final XOR inverts
    // the result.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

QByteArray pngBytes(int w, int h) {
    // This encodes a solid w × h image as PNG in memory, giving a real PNG whose header can then
    // be edited.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(MarkFileVersion2, EveryKeyButTheTypeAndThePlaceHasADefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blank.larkspan"));
    // Each element gives only its type and placement; the barcode and the shapes add a size and
    // the ellipse a fill. There are no design, paper or cartons.
    writeText(path, R"({"larkspan": 2, "elements": [
        {"type": "number", "x": 0.1, "y": 0.2},
        {"type": "text", "x": 0.1, "y": 0.3},
        {"type": "barcode", "x": 0.1, "y": 0.5, "width": 0.5, "height": 0.1},
        {"type": "line", "x1": 0, "y1": 0.5, "x2": 1, "y2": 0.5},
        {"type": "box", "x": 0, "y": 0, "width": 1, "height": 1},
        {"type": "ellipse", "x": 0.6, "y": 0.6, "width": 0.3, "height": 0.2, "fill": "#FFFFFF"}]})");
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    const Mark& m = read.mark;
    EXPECT_FALSE(m.hasDesign());
    EXPECT_FALSE(m.paper);
    // With no "cartons" key, cartonsGiven is false.
    EXPECT_FALSE(m.cartonsGiven);
    EXPECT_EQ(m.perSheet, 1);
    EXPECT_EQ(m.numberFormat, CartonNumberFormat{});
    Mark expected;
    expected.cartonsGiven = false;
    // The defaults read are: number size 50 with no face and colour 0, text empty at 50 / 665,
    // barcode Code128 with data "{n}" and no text, 0.5 as the fifth value of the line, box and
    // ellipse, and no box fill. The ellipse fill "#FFFFFF" becomes rgbRef(255, 255, 255).
    expected.elements = {
        NumberElement{0.1, 0.2, 50, QString(), 0, 0},
        TextElement{QString(), 0.1, 0.3, 50.0 / 665, QString(), 0, 0},
        BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("{n}"), std::nullopt, 0.1, 0.5, 0.5, 0.1, false},
        LineElement{0, 0.5, 1, 0.5, 0.5, 0},
        BoxElement{{0, 0, 1, 1, 0.5, 0, std::nullopt}, false},
        EllipseElement{{0.6, 0.6, 0.3, 0.2, 0.5, 0, lk::rgbRef(255, 255, 255)}},
    };
    EXPECT_EQ(m, expected);

    // Written back as version 2 (it has no design) and read the same.
    ASSERT_EQ(markFileVersion(m), 2);
    ASSERT_EQ(writeMarkFile(path, m), QString());
    const MarkReadResult again = readMarkFile(path);
    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(again.mark, m);
}

TEST(MarkFileVersion2, PaperDesignPicturesAndFormatComeBack) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    Mark m;
    // The paper comes from the text "100x150mm" and is written back as the same text.
    m.paper = paperFromText(QStringLiteral("100x150mm"));
    m.designFile = folder.absoluteFilePath(QStringLiteral("design.docx"));
    m.numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    m.elements.emplace_back(TextElement{QStringLiteral("C/NO. {n}/{N}"), 0.1, 0.1, 30.0 / 665, QString(), 0, 0});
    m.elements.emplace_back(BoxElement{{0.05, 0.05, 0.9, 0.4, 0.8, lk::rgbRef(0, 0, 200), std::nullopt}, true});
    // A BMP logo is kept as PNG; a file-named one keeps its name.
    QImage bmp(30, 20, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    ASSERT_TRUE(bmp.save(folder.absoluteFilePath(QStringLiteral("logo.bmp"))));
    QFile bmpFile(folder.absoluteFilePath(QStringLiteral("logo.bmp")));
    ASSERT_TRUE(bmpFile.open(QIODevice::ReadOnly));
    QString why;
    // decode turns the BMP bytes into a picture kept as PNG, so the stored bytes start with the
    // PNG signature and the size stays 30 × 20.
    const std::optional<LabelPicture> logo = LabelPicture::decode(bmpFile.readAll(), &why);
    ASSERT_TRUE(logo) << why.toStdString();
    EXPECT_TRUE(logo->bytes().startsWith("\x89PNG"));
    EXPECT_EQ(logo->image().size(), QSize(30, 20));
    m.elements.emplace_back(PictureElement{0.05, 0.8, 0.2, 0.1, *logo, QString()});
    m.elements.emplace_back(PictureElement{0.7, 0.8, 0.2, 0.1, *logo, folder.absoluteFilePath(QStringLiteral("logo.bmp"))});
    m.elements.emplace_back(NumberElement{0.5, 0.5, 40, QString(), 0, 1});

    const QString path = folder.absoluteFilePath(QStringLiteral("roll.larkspan"));
    ASSERT_EQ(writeMarkFile(path, m), QString());
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark, m);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(root.value(QStringLiteral("larkspan")).toInt(), 2);
    EXPECT_EQ(root.value(QStringLiteral("paper")).toString(), QStringLiteral("100x150mm"));
    const QJsonArray elements = root.value(QStringLiteral("elements")).toArray();
    // elements[2], a picture with no file name, is embedded under "png". elements[3] stores only
    // its file name, relative to the mark's folder.
    EXPECT_TRUE(elements[2].toObject().contains(QStringLiteral("png")));
    EXPECT_EQ(elements[3].toObject().value(QStringLiteral("file")).toString(), QStringLiteral("logo.bmp"));
}

TEST(MarkFileVersion2, WhatAStrangersMarkCannotCarryIsRefusedNamingTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
    // The optional second argument holds extra root keys and must end with ", ".
    const auto file = [](const QByteArray& elements, const QByteArray& rest = {}) {
        return "{\"larkspan\": 2, " + rest + "\"elements\": [" + elements + "]}";
    };
    const QByteArray text = R"({"type": "text", "x": 0.1, "y": 0.1, "text": "PO"})";
    QByteArray many;
    // The loop runs from 0 through kMaxMarkElements, which gives one element over the maximum; a
    // separator goes only between elements.
    for (int i = 0; i <= kMaxMarkElements; ++i) many += (i ? ", " : "") + text;
    // The text is one character longer than kMaxTemplateLength.
    const QByteArray longText = "{\"type\": \"text\", \"x\": 0, \"y\": 0, \"text\": \"" +
                                QByteArray(kMaxTemplateLength + 1, 'W') + "\"}";
    QByteArray huge = pngBytes(4, 4);
    // The header claims 20000 by 20000 pixels: refused before anything is decoded.
    huge.replace(16, 8, QByteArray::fromHex("00004E2000004E20"));
    // The IHDR check value covers its type and 13 data bytes, bytes 12 to 28, and is stored at 29
    // to 32. Recomputing it keeps the chunk well formed, so the refusal comes from the size.
    // rightJustified keeps 8 hex digits, so fromHex always yields 4 bytes.
    const quint32 crc = crc32(huge.mid(12, 17));
    huge.replace(29, 4, QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(8, '0')));
    struct Case {
        QByteArray file;
        const char* says;
    };
    const Case cases[] = {
        {file(R"({"type": "text", "x": 0.1, "y": 0.1, "colour": "#000000"})"), "“elements[0].colour”无法识别"},
        {file(R"({"type": "line", "x1": 0, "y1": 0, "x2": 1, "y2": 1, "line": 6})"), "“elements[0].line”应为 0.1 到 5"},
        {file(R"({"type": "box", "x": 0, "y": 0, "width": 0, "height": 1})"), "“elements[0].width”应大于 0"},
        {file(R"({"type": "ellipse", "x": 0, "y": 0, "width": 1, "height": 1, "diamond": true})"),
         "“elements[0].diamond”只用于方框"},
        {file(R"({"type": "star", "x": 0, "y": 0})"), "“elements[0].type”应为 number、text、barcode、line、box、ellipse 或 picture"},
        {file("", R"("paper": "A3", )"), "“paper”应为 A4、A5、A6"},
        {file(R"({"type": "number", "x": 0, "y": 0, "prefix": "No."})", R"("format": {"prefix": "C/NO. "}, )"),
         "“elements[0]”的箱号格式与“format”"},
        // A key given twice: JSON keeps the last, the mark is refused.
        {"{\"larkspan\": 2, \"elements\": [], \"larkspan\": 2}", "“larkspan”重复"},
        {file(R"({"type": "text", "x": 0.1, "x": 0.9, "y": 0.1}, {"type": "text", "x": 0.1, "y": 0.1, "y": 0.2})"),
         "“elements[0].x”重复"},
        {file(R"({"type": "text", "x": 0.1, "y": 0.1, "t\u0065xt": "a", "text": "b"})"), "“elements[0].text”重复"},
        {file(many), "“elements”有 1001 个元素，最多 1000 个"},
        {file(longText), "“elements[0].text”过长：10001 个字符（最多 10000 个）"},
        {file(R"({"type": "text", "x": 0.1, "y": 0.1, "text": "PO: \u202e12345"})"),
         "“elements[0].text”含有不可见的控制字符或格式字符（\\u202e）"},
        {file(R"({"type": "barcode", "x": 0.1, "y": 0.1, "width": 0.5, "height": 0.1, "data": "{n}\u200b"})"),
         "“elements[0].data”含有不可见的"},
        {file(R"({"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2, "png": ")" + kJpeg.toBase64() + "\"}"),
         "“elements[0].png”不是 PNG 图片"},
        {file(R"({"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2, "png": ")" + huge.toBase64() + "\"}"),
         "“elements[0].png”：图片过大（20000 × 20000 像素"},
        {file(R"({"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2, "file": "missing.png"})"),
         "“elements[0].file”无法读取"},
        {file(R"({"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2})"), "“elements[0]”缺少图片"},
        // Version 1 stays as strict as it was.
        {R"({"larkspan": 1, "elements": [{"type": "line", "x1": 0, "y1": 0, "x2": 1, "y2": 1}]})",
         "“elements[0].type”应为 number、text 或 barcode"},
        {R"({"larkspan": 3})", "唛头文件的版本较新，请升级 Larkspan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.left(200).toStdString());
        writeText(path, c.file);
        const MarkReadResult read = readMarkFile(path);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.says))) << read.error.toStdString();
        EXPECT_EQ(read.mark, Mark{});
        // However long what the file holds, the message stays short.
        EXPECT_LT(read.error.size(), 600);
    }
}

TEST(MarkFileVersion2, AChosenCartonColumnIsKeptWithTheListAndReadStrictly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const QString path = folder.absoluteFilePath(QStringLiteral("po.larkspan"));
    Mark m = sampleMark(folder);
    // The sample mark is version 1; setting a carton column alone raises it to version 2.
    ASSERT_EQ(markFileVersion(m), 1);
    m.cartonColumn = QStringLiteral("唛号");
    EXPECT_EQ(markFileVersion(m), 2);
    ASSERT_EQ(writeMarkFile(path, m), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The written "data" object holds only the relative file and the chosen column.
    const QJsonObject data = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data, (QJsonObject{{QStringLiteral("file"), QStringLiteral("lists/packing.xlsx")},
                                 {QStringLiteral("cartonColumn"), QStringLiteral("唛号")}}));
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark, m);

    const auto withData = [](int version, const QByteArray& data) {
        return "{\"larkspan\": " + QByteArray::number(version) + ", \"data\": " + data + ", \"elements\": []}";
    };
    struct Case {
        QByteArray file;
        const char* says;
    };
    // The column must be text of 1 to 100 characters, must hold no format character and needs a
    // data file. "sheet" is not a data key, and version 1 refuses "cartonColumn".
    const Case cases[] = {
        {withData(2, R"({"file": "p.csv", "cartonColumn": ""})"), "“data.cartonColumn”应为 1 到 100 个字符的列名"},
        {withData(2, R"({"file": "p.csv", "cartonColumn": 7})"), "“data.cartonColumn”应为文字"},
        {withData(2, R"({"file": "p.csv", "cartonColumn": "C/NO.\u202e"})"), "“data.cartonColumn”不是装箱单的列名"},
        {withData(2, R"({"file": "", "cartonColumn": "唛号"})"), "“data.cartonColumn”需要“data.file”"},
        {withData(2, R"({"file": "p.csv", "cartonColumn": "唛号", "sheet": 2})"), "“data.sheet”无法识别"},
        // Version 1 knows no chosen column.
        {R"({"larkspan": 1, "data": {"file": "p.csv", "cartonColumn": "唛号"}})", "“data.cartonColumn”无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeText(path, c.file);
        const MarkReadResult bad = readMarkFile(path);
        EXPECT_FALSE(bad.ok());
        EXPECT_TRUE(bad.error.contains(QString::fromUtf8(c.says))) << bad.error.toStdString();
    }
}

TEST(MarkFileVersion2, TheOrderAndACartonSerialAreKeptAndReadStrictly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const QString path = folder.absoluteFilePath(QStringLiteral("po.larkspan"));
    // Each makes the mark version 2, and comes back as it was.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "order" : "serial");
        Mark m = sampleMark(folder);
        BarcodeElement sscc{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                            lk::SsccDefinition{0, QStringLiteral("6901234")}, 0.1, 0.6, 0.8, 0.2, true};
        if (which == 0) m.order = QStringLiteral("{PO}");
        else sscc.sscc->serial = lk::SsccSerial::Carton;
        m.elements.emplace_back(sscc);
        EXPECT_EQ(markFileVersion(m), 2);
        ASSERT_EQ(writeMarkFile(path, m), QString());
        const MarkReadResult read = readMarkFile(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.mark, m);
    }
    const QByteArray barcode = R"({"type": "barcode", "x": 0.1, "y": 0.6, "width": 0.8, "height": 0.2, "sscc": )";
    struct Case {
        QByteArray file;
        const char* says;
    };
    // The order must be text, the serial must be "ledger" or "carton", and version 1 refuses
    // "order".
    const Case cases[] = {
        {R"({"larkspan": 2, "order": 4500001, "elements": []})", "“order”应为文字"},
        {R"({"larkspan": 2, "elements": [)" + barcode + R"({"extension": 0, "prefix": "6901234", "serial": "box"}}]})",
         "“elements[0].sscc.serial”应为 ledger 或 carton"},
        // Version 1 knows neither.
        {R"({"larkspan": 1, "order": "{PO}"})", "“order”无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeText(path, c.file);
        const MarkReadResult bad = readMarkFile(path);
        EXPECT_FALSE(bad.ok());
        EXPECT_TRUE(bad.error.contains(QString::fromUtf8(c.says))) << bad.error.toStdString();
    }
}

TEST(MarkFileVersion2, EveryProblemOfAFileIsSaidInOneMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
    // The reader keeps going after a problem. This file holds six: perSheet 3, x 1.5, a colour
    // name, and the line's missing y1, x2 and y2. They are listed in file order after one prefix
    // and joined by "；".
    writeText(path, R"({"larkspan": 2, "perSheet": 3, "elements": [
        {"type": "text", "x": 1.5, "y": 0.1, "color": "red"}, {"type": "line", "x1": 0}]})");
    const MarkReadResult read = readMarkFile(path);
    EXPECT_EQ(read.error, QStringLiteral("唛头文件无效：“perSheet”应为 1、2、4 或 8；“elements[0].x”应为 0 到 1 之间的数；"
                                         "“elements[0].color”应为 #rrggbb 形式的颜色；“elements[1].y1”缺少；"
                                         "“elements[1].x2”缺少；“elements[1].y2”缺少"));
    // Past ten, the rest are counted.
    QByteArray twelve;
    // Twelve elements each have x = 2, so there are twelve problems. elements[0] to elements[9]
    // are named, and the remaining 12 − 10 = 2 are only counted.
    for (int i = 0; i < 12; ++i) twelve += QByteArray(i ? ", " : "") + R"({"type": "text", "x": 2, "y": 0})";
    writeText(path, "{\"larkspan\": 2, \"elements\": [" + twelve + "]}");
    const QString error = readMarkFile(path).error;
    EXPECT_TRUE(error.contains(QStringLiteral("“elements[9].x”"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("“elements[10].x”"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("；另有 2 处问题"))) << error.toStdString();
}

TEST(MarkFileVersion2, AMarkOfThePreviousReleaseOpensAsItWasAndSavesBackToTheSameBytes) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString old = folder.absoluteFilePath(QStringLiteral("old.larkspan"));
    // kPreviousReleaseMark holds the bytes of a mark written by the previous release.
    writeText(old, kPreviousReleaseMark);
    const MarkReadResult read = readMarkFile(old);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    const Mark& m = read.mark;
    // The design path in the file is resolved against the folder of the file being read.
    EXPECT_EQ(m.designFile, folder.absoluteFilePath(QStringLiteral("design.png")));
    EXPECT_EQ(m.numberFormat, (CartonNumberFormat{QStringLiteral("C/NO. "), 3, QStringLiteral(" 箱"), true, 0}));
    // Drawn in the order it always was: the number, the texts, the barcode.
    ASSERT_EQ(m.elements.size(), 4u);
    // The number keeps its old vertical place as 332 / 665.
    EXPECT_EQ(m.elements[0], LabelElement(NumberElement{0.05, 332.0 / 665, 40, QStringLiteral("DejaVu Sans"),
                                                        lk::rgbRef(200, 0, 0), 0}));
    EXPECT_EQ(elementKind(m.elements[1]), ElementKind::Text);
    EXPECT_EQ(std::get<TextElement>(m.elements[2]).textDirection, 1);
    EXPECT_EQ(elementKind(m.elements[3]), ElementKind::Barcode);
    EXPECT_EQ(m.reprint, (std::vector<int>{5, 6, 7, 3}));
    EXPECT_EQ(markFileVersion(m), 1);

    const QString again = folder.absoluteFilePath(QStringLiteral("again.larkspan"));
    ASSERT_EQ(writeMarkFile(again, m), QString());
    QFile written(again);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes written back must equal the old file exactly, so a version-1 mark keeps its keys,
    // order and layout when it is saved again.
    EXPECT_EQ(written.readAll(), QByteArray(kPreviousReleaseMark));
}

}  // namespace

// The design and pictures of a mark are base64 text; the quick reading of
// the text encoders write and Qt's reading of anything else agree, byte for
// byte and in what they refuse.
TEST(MarkFileBase64, ReadsWhatQtReadsAndRefusesWhatItRefuses) {
    QByteArray bytes;
    // Each value i·37 + 11 is cut to a char, so 300 bytes make 100 whole groups of three with no
    // padding. 299 bytes leave one "=" and 298 leave two.
    for (int i = 0; i < 300; ++i) bytes += char(i * 37 + 11);
    const QString padded1 = QString::fromLatin1(bytes.left(299).toBase64());  // ends "x="
    const QString padded2 = QString::fromLatin1(bytes.left(298).toBase64());  // ends "=="
    const QStringList cases = {
        QString::fromLatin1(bytes.toBase64()),  // whole groups, no padding
        padded1,
        padded2,
        QString(),
        padded2.left(padded2.size() - 2),       // padding left off
        padded1.left(padded1.size() - 1) + QStringLiteral("=="),  // too much padding
        QStringLiteral("QUJD=ERG"),             // padding inside
        QStringLiteral("===="),
        QStringLiteral("QUJ\u00e9"),           // a Latin-1 letter outside the alphabet
        QStringLiteral("QUJD\u4e2dRUZH"),     // a character outside Latin-1
        QStringLiteral("QUJD RUZH"),            // a space
        QStringLiteral("QUJD\nRUZH"),          // a line break
        QStringLiteral("QR=="),                 // bits left over past the last byte
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        // Qt's decoding with AbortOnBase64DecodingErrors is the reference. bool(qt) is true only
        // when Qt reports success, and decodeBase64 must succeed in exactly those cases and give
        // the same bytes.
        const auto qt = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const std::optional<QByteArray> ours = decodeBase64(text);
        ASSERT_EQ(ours.has_value(), bool(qt));
        if (ours) {
            EXPECT_EQ(*ours, qt.decoded);
        }
    }
    // A full encode and decode gives back the original 300 bytes.
    EXPECT_EQ(decodeBase64(QString::fromLatin1(bytes.toBase64())), bytes);
}

// The check for keys given twice skips through texts to their closing quote:
// escaped quotes and backslashes inside a text do not end it, and a key
// after the text is still seen.
TEST(MarkFileVersion2, AKeyGivenTwiceAfterATextWithEscapesIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twice.larkspan"));
    writeText(path, R"({"larkspan": 2, "elements": [)"
                    R"({"type": "text", "x": 0.1, "y": 0.1, "text": "a\" \\\"x\": 1, \"text\\", "y": 0.2}]})");
    const MarkReadResult read = readMarkFile(path);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains(QStringLiteral("“elements[0].y”重复"))) << read.error.toStdString();
}
