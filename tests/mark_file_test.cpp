// Mark files: what is written comes back, and what is not a valid mark is
// refused with a message that names its key, never misread.

#include "mark_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A JPEG's first bytes are all the reader checks of an embedded design.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A46494600") + QByteArray(64, 'x');

Mark sampleMark(const QDir& folder) {
    Mark m;
    m.designJpeg = kJpeg;
    m.perSheet = 2;
    m.offsetXmm = -1.5;
    m.offsetYmm = 0.7;
    m.from = 121;
    m.to = 300;
    m.dataFile = folder.absoluteFilePath(QStringLiteral("lists/packing.xlsx"));
    m.number.look = {0.25, 0.5, 60, QStringLiteral("Liberation Sans"), lk::rgbRef(200, 0, 0), true};
    m.number.format = {QStringLiteral("C/NO. "), 3, QStringLiteral(" 箱"), true, 0};
    m.texts.push_back({QStringLiteral("PO: {PO}\n毛重 {毛重} KG"), {0.1, 0.8, 30, QString(), 0, false}});
    m.texts.push_back({QStringLiteral("{{literal}}"), {0.5, 0.1, 12, QStringLiteral("DejaVu Sans"), 0x00FF00, false}});
    return m;
}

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
    ASSERT_EQ(writeMarkFile(path, m), QString());
    // Written whole under its own name, with no draft left beside it.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("acme.larkspan")});

    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark, m);

    // The packing list's path is kept relative, so the folder can move.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"lists/packing.xlsx\""));
}

TEST(MarkFile, TotalsAndDesignFilesKeepTheirMeaning) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    Mark m = sampleMark(folder);
    m.designJpeg.clear();
    m.designFile = folder.absoluteFilePath(QStringLiteral("mark.docx"));
    for (const CartonNumberFormat& f : {CartonNumberFormat{QString(), 1, QString(), false, 0},
                                        CartonNumberFormat{QString(), 1, QString(), true, 0},
                                        CartonNumberFormat{QString(), 1, QString(), true, 250}}) {
        m.number.format = f;
        const QString path = folder.absoluteFilePath(QStringLiteral("m.larkspan"));
        ASSERT_EQ(writeMarkFile(path, m), QString());
        const MarkReadResult read = readMarkFile(path);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.mark, m);
    }
}

TEST(MarkFile, InvalidFilesAreRefusedNamingTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
    const QByteArray design = "\"design\": {\"jpeg\": \"" + kJpeg.toBase64() + "\"}";
    const QByteArray number =
        "{\"type\": \"number\", \"x\": 0.5, \"y\": 0.5, \"size\": 50, \"face\": \"\", \"color\": \"#000000\", "
        "\"turned\": false, \"prefix\": \"\", \"digits\": 1, \"suffix\": \"\", \"total\": false}";
    const auto file = [&](const QByteArray& version, const QByteArray& rest, const QByteArray& elements) {
        return "{\"larkspan\": " + version + ", " + design + ", \"perSheet\": 1, \"offset\": {\"x\": 0, \"y\": 0}, " +
               rest + "\"elements\": [" + elements + "]}";
    };
    const QByteArray cartons = "\"cartons\": {\"from\": 1, \"to\": 10}, ";
    struct Case {
        QByteArray text;
        const char* says;
    };
    const Case cases[] = {
        {file("2", cartons, number), "唛头文件的版本较新，请升级 Larkspan"},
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
    auto rootKeys = [&path] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object().keys();
    };

    // A mark of the defaults is written with the keys it always had.
    Mark plain = sampleMark(folder);
    plain.perSheet = 1;
    ASSERT_EQ(writeMarkFile(path, plain), QString());
    EXPECT_EQ(rootKeys(), (QStringList{"cartons", "data", "design", "elements", "larkspan", "offset", "perSheet"}));
    EXPECT_EQ(readMarkFile(path).mark, plain);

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
        EXPECT_EQ(root.contains(QStringLiteral("keepProportions")), m.keepProportions);
    }
}

TEST(MarkFile, LabelStockOutOfRangeIsRefusedNamingTheKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.larkspan"));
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
        if (*c.says == 0) {
            EXPECT_TRUE(read.ok()) << read.error.toStdString();
            continue;
        }
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.says))) << read.error.toStdString();
        EXPECT_EQ(read.mark, Mark{});
    }
}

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
    m.barcodes = {{sscc}, {qr}, {code128}, {datamatrix}};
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
    const auto file = [&](const QByteArray& element) {
        return "{\"larkspan\": 1, " + design +
               ", \"perSheet\": 1, \"offset\": {\"x\": 0, \"y\": 0}, \"cartons\": {\"from\": 1, \"to\": 10}, "
               "\"elements\": [" + number + ", " + element + "]}";
    };
    struct Case {
        QByteArray element;
        const char* says;
    };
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
        EXPECT_TRUE(bad.error.contains(QString::fromUtf8(c.says))) << bad.error.toStdString();
        EXPECT_EQ(bad.mark, Mark{});
    }
    // The same element with every value in range is read; "sscc" is optional.
    writeText(path, file(barcode));
    EXPECT_TRUE(readMarkFile(path).ok()) << readMarkFile(path).error.toStdString();
    writeText(path, file(QByteArray(barcode).replace("\"sscc\": {\"extension\": 0, \"prefix\": \"6901234\"}, ", "")));
    const MarkReadResult plain = readMarkFile(path);
    ASSERT_TRUE(plain.ok()) << plain.error.toStdString();
    ASSERT_EQ(plain.mark.barcodes.size(), 1u);
    EXPECT_FALSE(plain.mark.barcodes[0].barcode.sscc.has_value());
}

TEST(MarkFile, AFolderThatCannotTakeTheFileIsSaidAndNothingIsLeft) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/acme.larkspan"));
    EXPECT_FALSE(writeMarkFile(path, sampleMark(QDir(dir.path()))).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
