// larkspan-print with a mark file and a packing list: each carton's label
// carries its own fields, the command line goes over the mark's values, and
// what cannot print right is refused with a message that names it.

#include "document_fixtures.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "spreadsheet_table.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

namespace {

class MarkPrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        writeFile(QStringLiteral("list.csv"),
                  "PACKING LIST\r\n\r\n箱号,PO,款号\r\n1-3,PO-111,ST-1\r\n4~5,PO-222,ST-2\r\n合计,,\r\n");
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A mark on the work folder's design, numbered "C/NO. n/total", with
    // the given texts.
    void writeMark(const QString& name, const std::vector<TextElement>& texts, const QString& data = {},
                   const QString& cartonColumn = {}) {
        Mark m;
        m.designFile = design;
        m.from = 1;
        m.to = 5;
        if (!data.isEmpty()) m.dataFile = runner->workFile(data);
        m.cartonColumn = cartonColumn;
        m.elements.emplace_back(markNumber(0.1, 0.1, 40, QStringLiteral("DejaVu Sans")));
        m.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
        m.elements.insert(m.elements.end(), texts.begin(), texts.end());
        ASSERT_EQ(writeMarkFile(runner->workFile(name), m), QString());
    }
    static TextElement text(const char* t, double y) {
        return markText(QString::fromUtf8(t), 0.1, y, 30, QStringLiteral("DejaVu Sans"));
    }
};

TEST_F(MarkPrintTest, EachCartonCarriesItsRowsFields) {
    writeMark(QStringLiteral("acme.larkspan"), {text("PO: {PO}", 0.5), text("款号 {款号}\nCTN {n} OF {N}", 0.7)},
              QStringLiteral("list.csv"));
    // The same orders, with three more cartons of the second.
    writeFile(QStringLiteral("longer.csv"), "箱号,PO,款号\r\n1-3,PO-111,ST-1\r\n4-8,PO-222,ST-2\r\n");
    struct Run {
        QStringList extra;
        QStringList cartons;
        int total = 5;
    };
    const Run runs[] = {
        // The whole list, as the mark keeps its data file.
        {{}, {"1", "2", "3", "4", "5"}},
        // Part of the list; the total stays the list's largest carton.
        {{"--from", "4"}, {"4", "5"}},
        // A list named on the command line is printed whole, not within the
        // range the mark was saved with.
        {{"--data", "longer.csv"}, {"1", "2", "3", "4", "5", "6", "7", "8"}, 8},
        {{"--data", "longer.csv", "--to", "6"}, {"1", "2", "3", "4", "5", "6"}, 8},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.extra.join(u' ').toStdString());
        const PrintCommandResult r =
            runner->run(QStringList{"acme.larkspan", "--output", "run.pdf"} + run.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("run.pdf")));
        ASSERT_EQ(pages.size(), run.cartons.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const int n = run.cartons[i].toInt();
            const QString po = n <= 3 ? QStringLiteral("PO-111") : QStringLiteral("PO-222");
            const QString style = n <= 3 ? QStringLiteral("ST-1") : QStringLiteral("ST-2");
            for (const QString& want : {QStringLiteral("C/NO. %1/%2").arg(n).arg(run.total), QStringLiteral("PO: ") + po,
                                        QStringLiteral("款号 ") + style,
                                        QStringLiteral("CTN %1 OF %2").arg(n).arg(run.total)})
                EXPECT_TRUE(pages[i].contains(want)) << pages[i].toStdString() << " lacks " << want.toStdString();
        }
        EXPECT_TRUE(r.out.contains(QStringLiteral("%1 个标签").arg(run.cartons.size()))) << r.out.toStdString();
    }
}

// A workbook prints what the clerk sees in it: its first sheet shown (the
// hidden one before it passed over, the one read named), its PO merged over
// an order's rows on each of the order's cartons.
TEST_F(MarkPrintTest, AWorkbookPrintsWhatTheClerkSees) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    const auto cell = [](const char* ref, const char* text) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    const XlsxSheet old{QStringLiteral("旧单"), true,
                        "<row r=\"1\">" + cell("A1", "箱号") + cell("B1", "PO") + "</row><row r=\"2\">" +
                            cell("A2", "1-3") + cell("B2", "PO-OLD") + "</row>",
                        {}};
    const XlsxSheet order{QStringLiteral("装箱单"), false,
                          "<row r=\"1\">" + cell("A1", "箱号") + cell("B1", "PO") + "</row><row r=\"2\">" +
                              cell("A2", "1-2") + cell("B2", "PO-778") + "</row><row r=\"3\">" + cell("A3", "3") +
                              "</row><row r=\"4\">" + cell("A4", "4") + cell("B4", "PO-779") + "</row>",
                          "<mergeCells count=\"1\"><mergeCell ref=\"B2:B3\"/></mergeCells>"};
    writeFile(QStringLiteral("order.xlsx"), workbookXlsx({old, order}));
    writeMark(QStringLiteral("po.larkspan"), {text("PO: {PO}", 0.5)});
    const PrintCommandResult r =
        runner->run({"po.larkspan", "--data", "order.xlsx", "--output", "run.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("larkspan-print: 装箱单“order.xlsx”：读取工作表“装箱单”\n"));
    const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("run.pdf")));
    ASSERT_EQ(pages.size(), 4);
    for (int n = 1; n <= 4; ++n) {
        const QString want = QStringLiteral("PO: ") + (n <= 3 ? QStringLiteral("PO-778") : QStringLiteral("PO-779"));
        EXPECT_TRUE(pages[n - 1].contains(want)) << pages[n - 1].toStdString() << " lacks " << want.toStdString();
    }
}

TEST_F(MarkPrintTest, WhatCannotPrintRightIsRefusedWithItsReason) {
    writeMark(QStringLiteral("fields.larkspan"), {text("PO: {PO}", 0.5), text("颜色 {颜色}", 0.7)});
    writeMark(QStringLiteral("wide.larkspan"), {text("PO: {PO} {PO} {PO} {PO} {PO}", 0.5)});
    writeFile(QStringLiteral("twice.csv"), "箱号,PO\n1-3,A\n3,B\n");
    writeFile(QStringLiteral("newer.larkspan"), "{\"larkspan\": 3}");
    struct Case {
        QStringList args;
        int status;
        QString says;
    };
    const Case cases[] = {
        {{"fields.larkspan", "--data", "list.csv"}, 2, QStringLiteral("字段 {颜色} 在装箱单中没有对应的列")},
        {{"fields.larkspan"}, 2, QStringLiteral("字段 {PO} 需要装箱单")},
        {{"wide.larkspan", "--data", "list.csv"}, 2,
         QStringLiteral("第 1 个文字（“PO: {PO} {PO} {PO} {PO} {PO}”）在箱号 1 会超出标签边缘")},
        {{"fields.larkspan", "--data", "twice.csv"}, 3, QStringLiteral("装箱单第 3 行")},
        {{"fields.larkspan", "--data", "list.csv", "--from", "6", "--to", "9"}, 2,
         QStringLiteral("装箱单中没有 6 到 9 之间的箱号")},
        {{"newer.larkspan"}, 3, QStringLiteral("唛头文件的版本较新，请升级 Larkspan")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const PrintCommandResult r = runner->run(c.args + QStringList{"--output", "run.pdf"});
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(runner->workFile(QStringLiteral("run.pdf"))));
    }
}

TEST_F(MarkPrintTest, AListsOwnCartonColumnIsTheOneTheMarkOrTheCommandLineNames) {
    // The carton column is "唛号", a name the program does not know.
    writeFile(QStringLiteral("own.csv"), "唛号,PO\r\n1-2,PO-111\r\n3,PO-222\r\n");
    writeFile(QStringLiteral("usual.csv"), "C/NO.,PO\r\n1-4,PO-333\r\n");
    writeMark(QStringLiteral("chosen.larkspan"), {text("PO: {PO}", 0.5)}, QStringLiteral("own.csv"), QStringLiteral("唛号"));
    writeMark(QStringLiteral("plain.larkspan"), {text("PO: {PO}", 0.5)}, QStringLiteral("own.csv"));
    writeMark(QStringLiteral("other.larkspan"), {text("PO: {PO}", 0.5)}, QStringLiteral("usual.csv"), QStringLiteral("唛号"));
    struct Case {
        QStringList args;
        int status;
        QStringList pos;  // each page's PO, when it prints
        QString says;     // the first line of the refusal
    };
    const Case cases[] = {
        {{"chosen.larkspan"}, 0, {"PO-111", "PO-111", "PO-222"}, {}},
        {{"plain.larkspan", "--carton-column", "唛号"}, 0, {"PO-111", "PO-111", "PO-222"}, {}},
        // Another order's list given for this run: the mark's choice where
        // its header has it, else the list's own carton column.
        {{"chosen.larkspan", "--data", "usual.csv"}, 0, {"PO-333", "PO-333", "PO-333", "PO-333"}, {}},
        // The mark's own list must hold the column it names.
        {{"other.larkspan"}, 3, {}, QStringLiteral("装箱单中没有唛头指定的箱号列“唛号”。读到的表头：C/NO., PO")},
        {{"plain.larkspan"}, 3, {}, QStringLiteral("装箱单中没有箱号列。读到的表头：唛号, PO")},
        {{"plain.larkspan", "--carton-column", "PKG"}, 3, {}, QStringLiteral("装箱单中没有唛头指定的箱号列“PKG”")},
        {{"fields.larkspan", "--carton-column", "唛号"}, 2, {}, QStringLiteral("--carton-column 需要装箱单")},
    };
    writeMark(QStringLiteral("fields.larkspan"), {text("PO", 0.5)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QFile::remove(runner->workFile(QStringLiteral("run.pdf")));
        const PrintCommandResult r = runner->run(c.args + QStringList{"--output", "run.pdf"});
        ASSERT_EQ(r.exitCode, c.status) << r.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(runner->workFile(QStringLiteral("run.pdf"))));
            continue;
        }
        const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("run.pdf")));
        ASSERT_EQ(pages.size(), c.pos.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            EXPECT_TRUE(pages[i].contains(QStringLiteral("C/NO. %1/").arg(i + 1))) << pages[i].toStdString();
            EXPECT_TRUE(pages[i].contains(QStringLiteral("PO: ") + c.pos[i])) << pages[i].toStdString();
        }
    }
}

// A clerk's roll label designed from nothing: a blank 100 x 150 mm mark of
// frames, rules, an ellipse, a diamond, a logo and texts.
TEST_F(MarkPrintTest, ABlankRollLabelPrintsItsElementsOnItsOwnPaper) {
    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(QColor(220, 0, 0));
    QString why;
    const std::optional<LabelPicture> picture = markLogo(logo, &why);
    ASSERT_TRUE(picture) << why.toStdString();
    Mark m;
    m.paper = paperFromText(QStringLiteral("100x150mm"));
    m.from = 1;
    m.to = 3;
    m.elements = {
        BoxElement{{0.03, 0.03, 0.94, 0.94, 1.0, 0, std::nullopt}, false},
        LineElement{0.05, 0.5, 0.95, 0.5, 0.8, 0},
        EllipseElement{{0.6, 0.6, 0.3, 0.2, 0.5, 0, lk::rgbRef(0, 200, 0)}},
        BoxElement{{0.1, 0.6, 0.3, 0.2, 0.5, 0, lk::rgbRef(0, 0, 220)}, true},
        PictureElement{0.6, 0.85, 0.3, 0.1, *picture, QString()},
        markText(QStringLiteral("C/NO. {n}/{N}"), 0.1, 0.1, 40, QStringLiteral("DejaVu Sans")),
        markText(QStringLiteral("MADE IN CHINA"), 0.1, 0.3, 30, QStringLiteral("DejaVu Sans")),
    };
    ASSERT_EQ(writeMarkFile(runner->workFile(QStringLiteral("roll.larkspan")), m), QString());

    const PrintCommandResult r = runner->run({"roll.larkspan", "--output", "roll.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString pdf = runner->workFile(QStringLiteral("roll.pdf"));
    // The mark's own paper, 100 x 150 mm, one label a page.
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 3);
    const QSizeF points = doc->page(0)->pageSizeF();
    EXPECT_NEAR(points.width(), 100 / 25.4 * 72, 0.5);
    EXPECT_NEAR(points.height(), 150 / 25.4 * 72, 0.5);
    const QStringList texts = pdfTexts(pdf);
    ASSERT_EQ(texts.size(), 3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(texts[n - 1].contains(QStringLiteral("C/NO. %1/3").arg(n))) << texts[n - 1].toStdString();
        EXPECT_TRUE(texts[n - 1].contains(QStringLiteral("MADE IN CHINA")));
    }

    // The ink where each element is, on a page of 200 by 300 pixels (a pixel
    // is half a millimetre), and nothing where none is.
    const std::vector<QImage> pages = pdfPages(pdf, 200 / (100 / 25.4));
    ASSERT_EQ(pages.size(), 3u);
    const QImage& page = pages[0];
    ASSERT_EQ(page.size(), QSize(200, 300));
    const auto inside = [&](QRect box, auto pred) { return inkBounds(page, box, pred); };
    const auto isGreen = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 80; };
    const auto isBlueInk = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; };
    // The frame: 1 mm wide inside its box from 3 % to 97 %.
    EXPECT_TRUE(isDark(page.pixel(100, 9)));
    EXPECT_TRUE(isDark(page.pixel(7, 150)));
    EXPECT_FALSE(isDark(page.pixel(100, 3)));
    EXPECT_FALSE(isDark(page.pixel(3, 150)));
    // The rule across the middle, the ellipse's green, the diamond's blue, the logo's red.
    EXPECT_TRUE(isDark(page.pixel(100, 150)));
    EXPECT_FALSE(inside(QRect(125, 185, 50, 50), isGreen).isEmpty());
    EXPECT_TRUE(inside(QRect(0, 0, 200, 175), isGreen).isEmpty());
    EXPECT_FALSE(inside(QRect(40, 190, 40, 40), isBlueInk).isEmpty());
    const QRect red = inside(page.rect(), isRed);
    ASSERT_FALSE(red.isEmpty());
    // The logo's own proportions, 2:1, fitted and centred in its 60 x 30 box.
    EXPECT_NEAR(red.width(), 60, 2);
    EXPECT_NEAR(red.height(), 30, 2);
    EXPECT_NEAR(red.center().x(), 150, 2);
    // Nothing is printed where nothing is: the label is not filled white.
    EXPECT_TRUE(inside(QRect(20, 160, 20, 20), isDark).isEmpty());

    // The logo is embedded once, whatever the number of labels.
    QFile raw(pdf);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll().count("/Subtype /Image"), 1);
}

// A mark the previous release saved prints as it did: its number, texts and
// barcode on its reprint list's cartons, two a sheet.
TEST_F(MarkPrintTest, AMarkOfThePreviousReleasePrintsAsBefore) {
    writeFile(QStringLiteral("old.larkspan"), kPreviousReleaseMark);
    const PrintCommandResult r = runner->run({"old.larkspan", "--output", "old.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 2 张，4 个标签，"))) << r.out.toStdString();
    const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("old.pdf")));
    ASSERT_EQ(pages.size(), 2);
    const QString all = pages.join(u'\n');
    for (int n : {5, 6, 7, 3}) {
        const QString number = QStringLiteral("C/NO. %1/12 箱").arg(n, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(all.contains(number)) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("箱号 ") + number)) << all.toStdString();
    }
    EXPECT_EQ(all.count(QStringLiteral("MADE IN CHINA")), 4);
}

}  // namespace
