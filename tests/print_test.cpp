// The print job snapshot, the sheet geometry, the drawing of the sheets and
// a print job from the "打印" button to its completion, printed to PDF files.

#include "font_description.h"
#include "busy_notice.h"
#include "carton_number.h"
#include "import_request.h"
#include "job_refusal.h"
#include "label_edge.h"
#include "label_render.h"
#include "number_font.h"
#include "print_hold.h"
#include "print_job.h"
#include "print_support.h"
#include "print_worker.h"
#include "settings.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// --- Geometry -------------------------------------------------------------

TEST(PrintGeometry, NumberFontAndReferenceAreComputedInPicturePixelsWithOneTruncation) {
    // 1241 x 1754: height 131.88 -> 131; upright (620.5, 875.68) -> (620, 875);
    // turned x = 620.5 + 131.88 = 752.38 -> 752, not 620 + 131.
    struct Case { int direction; QPointF reference; int escapement; };
    for (const Case& c : {Case{0, {620, 875}, 0}, Case{1, {752, 875}, 2700}}) {
        const LabelNumberStyle s = labelNumberStyle(testJob(1, 1, 1, c.direction), 1241, 1754);
        EXPECT_EQ(s.font.cellHeight, 131) << c.direction;
        EXPECT_EQ(s.reference, c.reference) << c.direction;
        EXPECT_EQ(s.font.escapement, c.escapement);
        EXPECT_EQ(s.font.weight, 700);
        EXPECT_EQ(s.font.face, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(s.color, lk::rgbRef(230, 0, 0));
    }
}

TEST(PrintGeometry, LabelsFillTheSheetOrTheirHalfTurnedAQuarterTurn) {
    const QSize pic(2100, 2970);
    // One label per sheet: the picture stretched to the printable area.
    const QTransform one = labelTransform(pic, QSize(4800, 6800), 1, 0);
    EXPECT_EQ(one.map(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(one.map(QPointF(2100, 2970)), QPointF(4800, 6800));

    // Two per sheet with an odd height: the upper half 3300 tall, the lower 3301.
    const QSize sheet(4800, 6601);
    EXPECT_EQ(upperHalf(6601), 3300);
    struct Corner { int slot; QPointF picture, sheet; };
    const Corner corners[] = {
        {0, {0, 0}, {4800, 0}},       {0, {2100, 0}, {4800, 3300}},  {0, {0, 2970}, {0, 0}},
        {0, {2100, 2970}, {0, 3300}}, {1, {0, 0}, {4800, 3300}},     {1, {2100, 0}, {4800, 6601}},
        {1, {0, 2970}, {0, 3300}},    {1, {2100, 2970}, {0, 6601}},
    };
    for (const Corner& c : corners) {
        const QPointF got = labelTransform(pic, sheet, 2, c.slot).map(c.picture);
        EXPECT_NEAR(got.x(), c.sheet.x(), 1e-9) << c.slot << " " << c.picture.x() << "," << c.picture.y();
        EXPECT_NEAR(got.y(), c.sheet.y(), 1e-9) << c.slot << " " << c.picture.x() << "," << c.picture.y();
    }
}

TEST(PrintGeometry, TheDesignAloneFillsItsCellInItsOwnProportions) {
    // A landscape design of 2100 by 1485 centred on its 2100 by 2970 page.
    const QSize pic(2100, 2970);
    const QRectF design(0, 742.0 / 2970, 1, 1485.0 / 2970);
    const QRectF area = labelArea(pic, design, true);
    EXPECT_EQ(area, QRectF(0, 742, 2100, 1485));
    EXPECT_EQ(labelArea(pic, design, false), QRectF(0, 0, 2100, 2970));
    EXPECT_EQ(labelArea(pic, QRectF(), true), QRectF(0, 0, 2100, 2970));

    const QSize sheet(4800, 6800);
    struct Case {
        int per;
        bool turned;  // turned is larger in an upright cell, upright in a half sheet
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{4, true}, Case{8, false}}) {
        for (int slot = 0; slot < c.per; ++slot) {
            SCOPED_TRACE(testing::Message() << c.per << " a sheet, slot " << slot);
            const QTransform t = labelTransform(pic, sheet, c.per, slot, true, area, true);
            const QRectF cell = labelCell(sheet, c.per, slot);
            const QRectF onSheet = t.mapRect(area);
            // The design's own proportions, as large as the cell allows, centred.
            const double ratio = c.turned ? 1485.0 / 2100 : 2100.0 / 1485;
            EXPECT_NEAR(onSheet.width() / onSheet.height(), ratio, 1e-9);
            EXPECT_TRUE(std::abs(onSheet.width() - cell.width()) < 1e-6 ||
                        std::abs(onSheet.height() - cell.height()) < 1e-6);
            EXPECT_TRUE(cell.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(onSheet));
            EXPECT_NEAR(onSheet.center().x(), cell.center().x(), 1e-6);
            EXPECT_NEAR(onSheet.center().y(), cell.center().y(), 1e-6);
            // The design's top-left corner: top-left upright, top-right turned.
            const QPointF corner = t.map(area.topLeft());
            const QPointF expected = c.turned ? onSheet.topRight() : onSheet.topLeft();
            EXPECT_NEAR(corner.x(), expected.x(), 1e-6);
            EXPECT_NEAR(corner.y(), expected.y(), 1e-6);
        }
    }
}

TEST(PrintGeometry, TheDesignAloneIsDrawnWithoutThePageAroundIt) {
    // The page around the design is green, the design blue: with the design
    // alone no green reaches the sheet, and the number stays on the design
    // where it was put; without it the sheet is as before.
    QImage page(210, 297, QImage::Format_RGB32);
    page.fill(QColor(0, 200, 0));
    const QRect band(0, 74, 210, 149);
    QPainter(&page).fillRect(band, QColor(0, 0, 220));
    PrintJobRecord job = testJob(1, 2, 2, 0);
    jobNumber(job).xRatio = 0.1;
    jobNumber(job).yRatio = 0.45;
    job.designRect = QRectF(0, 74.0 / 297, 1, 149.0 / 297);
    auto isGreen = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 80; };
    auto isBlueInk = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; };
    for (bool designOnly : {false, true}) {
        SCOPED_TRACE(designOnly);
        job.designOnly = designOnly;
        QImage sheet(840, 1188, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            const LabelStyle style = labelStyle(job, page.width(), page.height());
            drawSheet(p, page, sheet.size(), 2, style, {1, 2}, sheetLook(job));
        }
        const QRect upper(0, 0, 840, 594);
        const QRect blue = inkBounds(sheet, upper, isBlueInk);
        EXPECT_EQ(inkBounds(sheet, upper, isGreen).isEmpty(), designOnly);
        if (designOnly) {
            // Upright in the half, as large as it allows.
            const double scale = std::min(840.0 / 210, 594.0 / 149);
            EXPECT_NEAR(blue.width(), 210 * scale, 2);
            EXPECT_NEAR(blue.height(), 149 * scale, 2);
            // The number 10 % across the design and (0.45 - 0.249) / 0.502 down it.
            const QRect red = inkBounds(sheet, upper, isRed);
            ASSERT_FALSE(red.isEmpty());
            EXPECT_NEAR(red.left(), blue.left() + 0.1 * blue.width(), 12);
            EXPECT_NEAR(red.top(), blue.top() + (0.45 * 297 - 74) / 149 * blue.height(), 30);
        } else {
            // Turned into the half: the band runs down the sheet, half as wide.
            EXPECT_NEAR(blue.height(), 594, 2);
            EXPECT_NEAR(blue.width(), 149.0 / 297 * 840, 4);
        }
    }
}

TEST(PrintGeometry, SheetsCarryTheNumbersInAscendingOrder) {
    struct Case { int first, last, per; std::vector<std::vector<int>> sheets; };
    const Case cases[] = {
        {1, 3, 1, {{1}, {2}, {3}}},
        {1, 3, 2, {{1, 2}, {3}}},
        {1, 5, 1, {{1}, {2}, {3}, {4}, {5}}},
        {1, 5, 2, {{1, 2}, {3, 4}, {5}}},
        {7, 7, 1, {{7}}},
        {7, 7, 2, {{7}}},
        {12, 10, 1, {}},
        {12, 10, 2, {}},
        {1, 3, 0, {}},
        {1, 3, 3, {}},
        {2147483646, 2147483647, 2, {{2147483646, 2147483647}}},
    };
    for (const Case& c : cases) {
        const PrintJobRecord job = testJob(c.first, c.last, c.per, 0);
        std::vector<std::vector<int>> got;
        for (long long k = 0; k < sheetCount(job); ++k) {
            const SheetNumbers s = sheetNumbers(job, k);
            std::vector<int> numbers;
            for (int i = 0; i < s.count; ++i) numbers.push_back(s.first + i);
            got.push_back(numbers);
        }
        EXPECT_EQ(got, c.sheets) << c.first << "-" << c.last << " x" << c.per;
    }
}

// --- Drawing --------------------------------------------------------------

// The label composed at the picture's size (picture one to one, number on
// it) and then scaled onto the sheet: the reference the direct drawing must
// agree with.
QImage composedSheet(const QImage& picture, QSize sheetSize, const PrintJobRecord& job, SheetNumbers numbers) {
    const LabelNumberStyle style = labelNumberStyle(job, picture.width(), picture.height());
    QImage sheet(sheetSize, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int slot = 0; slot < numbers.count; ++slot) {
        QImage label = picture.copy();
        {
            QPainter lp(&label);
            lp.setRenderHint(QPainter::TextAntialiasing);
            drawNumber(lp, style.font, style.reference, QString::number(numbers.first + slot), style.color);
        }
        if (job.labelsPerSheet == 1) {
            p.drawImage(0, 0, label.scaled(sheetSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        } else {
            p.save();
            p.setTransform(labelTransform(label.size(), sheetSize, 2, slot));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(0, 0, label);
            p.restore();
        }
    }
    return sheet;
}

QImage directSheet(const QImage& picture, QSize sheetSize, const PrintJobRecord& job, SheetNumbers numbers) {
    QImage sheet(sheetSize, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    drawSheet(p, picture, sheetSize, job, numbers);
    return sheet;
}

std::vector<QRect> labelInk(const QImage& sheet, int labelsPerSheet) {
    if (labelsPerSheet == 1) return {inkBounds(sheet, sheet.rect(), isRed)};
    const HalfInk ink = redInkByHalf(sheet);
    return {ink.upper, ink.lower};
}

TEST(SheetDrawing, DirectDrawingAgreesWithTheLabelComposedOffScreen) {
    const QImage picture = markedPicture(1241, 1754);
    const QSize sheet(700, 990);
    for (int per : {1, 2}) {
        for (int direction : {0, 1}) {
            SCOPED_TRACE(testing::Message() << per << " per sheet, direction " << direction);
            const PrintJobRecord job = testJob(8, 9, per, direction);
            const SheetNumbers numbers{8, per};
            const QImage a = composedSheet(picture, sheet, job, numbers);
            const QImage b = directSheet(picture, sheet, job, numbers);
            int differing = 0;
            for (int y = 0; y < sheet.height(); ++y)
                for (int x = 0; x < sheet.width(); ++x) {
                    const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
                    if (std::abs(qRed(u) - qRed(v)) > 96 || std::abs(qGreen(u) - qGreen(v)) > 96 ||
                        std::abs(qBlue(u) - qBlue(v)) > 96)
                        ++differing;
                }
            // Only anti-aliased edge pixels may differ.
            EXPECT_LT(differing, sheet.width() * sheet.height() / 500);
            // The number's ink on each label of the sheet.
            const std::vector<QRect> inkA = labelInk(a, per), inkB = labelInk(b, per);
            for (std::size_t i = 0; i < inkA.size(); ++i) {
                ASSERT_FALSE(inkA[i].isEmpty()) << i;
                ASSERT_FALSE(inkB[i].isEmpty()) << i;
                EXPECT_NEAR(inkA[i].left(), inkB[i].left(), 2) << i;
                EXPECT_NEAR(inkA[i].top(), inkB[i].top(), 2) << i;
                EXPECT_NEAR(inkA[i].right(), inkB[i].right(), 2) << i;
                EXPECT_NEAR(inkA[i].bottom(), inkB[i].bottom(), 2) << i;
            }
            const QRect blueA = inkBounds(a, a.rect(), isBlue), blueB = inkBounds(b, b.rect(), isBlue);
            EXPECT_NEAR(blueA.left(), blueB.left(), 2);
            EXPECT_NEAR(blueA.top(), blueB.top(), 2);
            EXPECT_NEAR(blueA.right(), blueB.right(), 2);
            EXPECT_NEAR(blueA.bottom(), blueB.bottom(), 2);
        }
    }
}

TEST(SheetDrawing, NumberIsCutAtThePictureEdgeAndAnEmptyPictureLeavesTheSheetBlank) {
    const QImage picture = markedPicture(620, 877);
    const QSize sheet(620, 877);
    // A number placed past the right edge is not moved back, only cut.
    PrintJobRecord job = testJob(1000, 1000, 1, 0);
    jobNumber(job).xRatio = 450.0 / 470;
    QImage img = directSheet(picture, sheet, job, {1000, 1});
    const QRect ink = inkBounds(img, img.rect(), isRed);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.left(), static_cast<int>(620 * jobNumber(job).xRatio), 8);
    EXPECT_EQ(ink.right(), 619);

    img = directSheet(QImage(), sheet, testJob(1, 2, 2, 0), {1, 2});
    EXPECT_TRUE(inkBounds(img, img.rect(), [](QRgb c) { return c != qRgb(255, 255, 255); }).isEmpty());
}

// --- The print command ----------------------------------------------------

class PrintCommandTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        picturePath = dir.filePath(QStringLiteral("temp.jpg"));
        ASSERT_TRUE(markedPicture(620, 877).save(picturePath));
        ImportRequest.pagePicturePath = picturePath;
        PrintJob = PrintJobRecord{};
    }
    void TearDown() override {
        waitFor([] { return lk::runningWorkers() == 0; });
        settle();
        MainWindowTest::TearDown();
    }
    void select(int id, const QString& text) {
        for (int i = 0; i < dlg->listCount(id); ++i)
            if (dlg->listEntry(id, i) == text) return dlg->setListSelection(id, i);
        FAIL() << "no entry " << text.toStdString() << " in " << id;
    }
    void loadPicture() { ASSERT_TRUE(dlg->m_image.load(picturePath)); }

    QTemporaryDir dir;
    QString picturePath;
};

TEST_F(PrintCommandTest, WithoutAPictureNothingIsPrinted) {
    PrintJob.firstNumber = 77;
    dlg->sendCommand(1018);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无可打印的内容"));
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("larkspan"));
    EXPECT_TRUE(dialogs.messages[0].hadOwner);
    EXPECT_EQ(PrintJob.firstNumber, 77);
    EXPECT_EQ(lk::runningWorkers(), 0);
    settle(50);
    EXPECT_EQ(dialogs.printDialogs, 0);
}

TEST_F(PrintCommandTest, SnapshotTakesTheSettingsAndACancelledDialogEndsSilently) {
    loadPicture();
    select(1020, QStringLiteral("文字横排"));
    select(1006, QStringLiteral("10"));
    select(1014, QStringLiteral("12"));
    dlg->button(1017)->click();
    dlg->Number()->fontColor = lk::rgbRef(10, 20, 30);
    dlg->sendCommand(1018);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(jobNumber(PrintJob).textDirection, 1);
    EXPECT_EQ(PrintJob.firstNumber, 10);
    EXPECT_EQ(PrintJob.lastNumber, 12);
    EXPECT_EQ(PrintJob.labelsPerSheet, 2);
    EXPECT_EQ(jobNumber(PrintJob).fontColor, lk::rgbRef(10, 20, 30));
    EXPECT_EQ(jobNumber(PrintJob).fontFace, dlg->controlText(1004));
    EXPECT_EQ(jobNumber(PrintJob).xRatio, 0.5);
    EXPECT_EQ(jobNumber(PrintJob).yRatio, 332.0 / 665.0);
    EXPECT_EQ(numberHeightRatio(jobNumber(PrintJob)), static_cast<double>(dlg->m_numberExtent.cy) / 665.0);

    // The dialog is cancelled: no message, nothing disabled, no notice.
    ASSERT_TRUE(waitFor([&] { return dialogs.printDialogs == 1 && lk::runningWorkers() == 0; }));
    settle(50);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dlg->isControlEnabled(1018));
    EXPECT_TRUE(dlg->isControlEnabled(1000));
    EXPECT_FALSE(dlg->timerRunning(1));

    // Back to upright and one per sheet; a larger size changes the height
    // ratio and nothing else.
    const PrintJobRecord before = PrintJob;
    select(1020, QStringLiteral("文字竖排"));
    dlg->button(1016)->click();
    select(1005, QStringLiteral("120"));
    dlg->sendCommand(1005, lk::notify::kSelectionChanged);
    repaint();
    dlg->sendCommand(1018);
    EXPECT_EQ(jobNumber(PrintJob).textDirection, 0);
    EXPECT_EQ(PrintJob.labelsPerSheet, 1);
    EXPECT_GT(numberHeightRatio(jobNumber(PrintJob)), numberHeightRatio(jobNumber(before)));
    EXPECT_EQ(jobNumber(PrintJob).xRatio, jobNumber(before).xRatio);
    EXPECT_EQ(jobNumber(PrintJob).yRatio, jobNumber(before).yRatio);
    ASSERT_TRUE(waitFor([&] { return dialogs.printDialogs == 2 && lk::runningWorkers() == 0; }));
}

TEST_F(PrintCommandTest, AQuickSecondClickStartsNoSecondJob) {
    loadPicture();
    dlg->sendCommand(1018);
    dlg->sendCommand(1018);  // before the first job's dialog has appeared
    ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0; }));
    settle(50);
    EXPECT_EQ(dialogs.printDialogs, 1);
    dlg->sendCommand(1018);  // that job has ended: the next click prints again
    ASSERT_TRUE(waitFor([&] { return dialogs.printDialogs == 2 && lk::runningWorkers() == 0; }));
}

// Ranges that would print wrong labels are refused before any dialog, the
// refusals in their order, and the next click prints again.
TEST_F(PrintCommandTest, RangesThatWouldPrintWrongLabelsAreRefusedBeforeAnyDialog) {
    const QString reversed = QStringLiteral("打印范围无效：起始箱号大于结束箱号");
    auto pastEdge = [](int n) {
        return QStringLiteral("箱号 %1 会超出标签边缘，请把箱号移向标签内侧后再打印").arg(n);
    };
    // Drags the number as far as it goes towards (x, y): it stops where the
    // sample number "1" just fits.
    auto dragTowards = [&](int x, int y) {
        const lk::Rect r = dlg->NumberRect();
        dlg->OnLButtonDown(0, QPoint(r.left + 1, r.top + 1));
        dlg->OnMouseMove(0, QPoint(x, y));
        dlg->OnLButtonUp(0, QPoint(x, y));
    };
    auto width = [&](const char* text) {
        return lk::textExtent(numberFont(dlg->controlText(ctl::kFontFace), dlg->Number()->size, 0), QString::fromLatin1(text))
            .width();
    };
    struct Case {
        const char* name;
        std::function<void()> place;
        int first, last;
        QString message;  // empty: the print dialog opens
    };
    const Case cases[] = {
        {"no picture comes first", [&] { dlg->m_image.destroy(); }, 12, 10, QStringLiteral("无可打印的内容")},
        {"a reversed range", [] {}, 12, 10, reversed},
        {"a reversed range comes before the edge", [&] { dragTowards(5000, 300); }, 12, 10, reversed},
        {"10 past the right edge", [&] { dragTowards(5000, 300); }, 1, 10, pastEdge(10)},
        {"1 to 9 fit at the right edge", [&] { dragTowards(5000, 300); }, 1, 9, QString()},
        {"10 just fits",
         [&] {
             dlg->PlaceNumber(470 - width("10"), 300);
         },
         1, 10, QString()},
        {"a turned 1000 past the bottom edge",
         [&] {
             pick(*dlg, ctl::kDirection, QStringLiteral("文字横排"));
             repaint();
             dragTowards(200, 5000);
         },
         1, 1000, pastEdge(1000)},
        {"left of the preview", [&] { dlg->PlaceNumber(-1, dlg->NumberRect().top); }, 1, 1, pastEdge(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPicture();
        pick(*dlg, ctl::kDirection, QStringLiteral("文字竖排"));
        repaint();
        dlg->PlaceNumber(235, 332);
        c.place();
        select(1006, QString::number(c.first));
        select(1014, QString::number(c.last));
        dialogs.messages.clear();
        const int dialogsBefore = dialogs.printDialogs;
        dlg->sendCommand(1018);
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0; }));
        settle(20);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_EQ(dialogs.printDialogs, dialogsBefore + 1);
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_TRUE(dialogs.messages[0].hadOwner);
        EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
        EXPECT_TRUE(dlg->isControlEnabled(1018));
    }
}

// Whether a number element of size `size` with its top-left corner at
// (left, top) of the preview reaches past the label's edge.
std::optional<int> pastEdgeAt(PrintJobRecord job, double left, double top, int size, QSize area) {
    NumberElement& number = jobNumber(job);
    number.xRatio = left / area.width();
    number.yRatio = top / area.height();
    number.size = size;
    return numberPastLabelEdge(job, number, area);
}

TEST(LabelEdge, NumbersAreMeasuredAsTheJobWritesThem) {
    const QSize area(470, 665);
    PrintJobRecord job = testJob(1, 10, 1, 0);
    const int w10 = lk::textExtent(numberFont(jobNumber(job).fontFace, 50, 0), QStringLiteral("10")).width();
    EXPECT_EQ(pastEdgeAt(job, 470 - w10, 0, 50, area), std::nullopt);
    EXPECT_EQ(pastEdgeAt(job, 471 - w10, 0, 50, area), 10);
    // A prefix or zero padding widens every number: "No.10", "0010".
    job.numberFormat.prefix = QStringLiteral("No.");
    EXPECT_EQ(pastEdgeAt(job, 470 - w10, 0, 50, area), 10);
    job.numberFormat = {};
    job.numberFormat.minDigits = 4;
    EXPECT_EQ(pastEdgeAt(job, 470 - w10, 0, 50, area), 10);
    // The range's first number when it is the wider one.
    job = testJob(-100, 5, 1, 0);
    EXPECT_EQ(pastEdgeAt(job, 470 - w10, 0, 50, area), -100);
}

TEST(LabelEdge, WithTheDesignAloneTheDesignIsTheLabelsEdge) {
    // The design is the middle half of the page: 166.25 to 498.75 of 665.
    const QSize area(470, 665);
    PrintJobRecord job = testJob(1, 10, 1, 0);
    job.designRect = QRectF(0, 0.25, 1, 0.5);
    TextElement text{QStringLiteral("PO 4500"), 0.1, 0.1, 30.0 / 665, QStringLiteral("DejaVu Sans"), 0, 0};
    struct Case {
        double top;        // of the number and the text, in preview pixels
        bool designOnly;
        bool cut;
    };
    const Case cases[] = {{100, false, false}, {100, true, true}, {300, true, false}, {480, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << (c.designOnly ? " design only" : ""));
        job.designOnly = c.designOnly;
        EXPECT_EQ(labelEdge(job, area), c.designOnly ? QRectF(0, 166.25, 470, 332.5) : QRectF(0, 0, 470, 665));
        EXPECT_EQ(pastEdgeAt(job, 100, c.top, 50, area).has_value(), c.cut);
        text.yRatio = c.top / 665;
        PrintJobRecord withText = job;
        withText.elements.emplace_back(text);
        EXPECT_EQ(elementPastLabelEdge(withText).has_value(), c.cut);
    }
}

// A total below the range's last number is refused after a reversed range
// and before a number past the edge, before any dialog.
TEST_F(PrintCommandTest, ATotalBelowTheLastNumberIsRefusedBeforeAnyDialog) {
    const QString below = QStringLiteral("总箱数 250 小于结束箱号 300，请改正总箱数");
    auto dragRight = [&] {
        const lk::Rect r = dlg->NumberRect();
        dlg->OnLButtonDown(0, QPoint(r.left + 1, r.top + 1));
        dlg->OnMouseMove(0, QPoint(5000, 300));
        dlg->OnLButtonUp(0, QPoint(5000, 300));
    };
    struct Case {
        const char* name;
        int total, first, last;
        bool pastEdge;
        QString message;  // empty: the print dialog opens
    };
    const Case cases[] = {
        {"250 of 300", 250, 1, 300, false, below},
        {"a reversed range comes first", 250, 300, 10, false, QStringLiteral("打印范围无效：起始箱号大于结束箱号")},
        {"before the edge", 250, 1, 300, true, below},
        {"300 of 300", 300, 290, 300, false, QString()},
        {"the total taken from the range", 0, 1, 300, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPicture();
        dlg->m_mark.numberFormat.withTotal = true;
        dlg->m_mark.numberFormat.total = c.total;
        dlg->PlaceNumber(0, 332);
        if (c.pastEdge) dragRight();
        select(1006, QString::number(c.first));
        select(1014, QString::number(c.last));
        dialogs.messages.clear();
        const int dialogsBefore = dialogs.printDialogs;
        dlg->sendCommand(1018);
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0; }));
        settle(20);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_EQ(dialogs.printDialogs, dialogsBefore + 1);
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
    }
}

// Liberation Sans kerns "11", so "111" and "1111" are narrower than the
// numbers between them: every carton of the run is measured, short runs text
// by text and long runs digit by digit.
TEST(LabelEdge, EveryCartonOfTheRunIsMeasuredKerningIncluded) {
    const QSize area(470, 665);
    auto job = [](int first, int last, int direction) {
        PrintJobRecord j = testJob(first, last, 1, direction);
        jobNumber(j).fontFace = QStringLiteral("Liberation Sans");
        return j;
    };
    // The number's width as the preview measures it.
    auto reach = [](const PrintJobRecord& j, int size, int number) {
        return lk::textExtent(numberFont(jobNumber(j).fontFace, size, 0),
                              cartonNumberText(j.numberFormat, number, j.lastNumber))
            .width();
    };
    // The place where the first and the last number just fit.
    auto endsFit = [&](const PrintJobRecord& j, int size) {
        return 470.0 - std::max(reach(j, size, j.firstNumber), reach(j, size, j.lastNumber));
    };
    struct Case {
        const char* name;
        PrintJobRecord job;
        int size;
        double left, top;
        int widestFrom, widestTo;  // refused, naming a carton between these; 0: accepted
    };
    const PrintJobRecord short3 = job(11, 111, 0), long5 = job(1111, 11111, 0), turned = job(11, 111, 1);
    auto widest = [](PrintJobRecord j, int size) {
        jobNumber(j).size = size;
        return widestNumber(j, jobNumber(j));
    };
    const WidestNumber w3 = widest(short3, 50), w5 = widest(long5, 120), wt = widest(turned, 50);
    const Case cases[] = {
        {"11 to 111 at the place that used to pass", short3, 50, 0.853 * 470, 300, 100, 110},
        {"11 to 111 where its first and last fit", short3, 50, endsFit(short3, 50), 300, 100, 110},
        {"11 to 111 where its widest fits", short3, 50, 470 - w3.along, 300, 0, 0},
        {"11 to 111 half a pixel further", short3, 50, 470.5 - w3.along, 300, 100, 110},
        {"1111 to 11111 where its first and last fit", long5, 120, endsFit(long5, 120), 300, 10000, 11110},
        {"1111 to 11111 where its widest fits", long5, 120, 470 - w5.along, 300, 0, 0},
        {"turned 11 to 111 where its first and last fit", turned, 50, 200,
         665.0 - std::max(reach(turned, 50, 11), reach(turned, 50, 111)), 100, 110},
        {"turned 11 to 111 where its widest fits", turned, 50, 200, 665 - wt.along, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> cut = pastEdgeAt(c.job, c.left, c.top, c.size, area);
        if (c.widestFrom == 0) {
            EXPECT_EQ(cut, std::nullopt);
            continue;
        }
        ASSERT_TRUE(cut);
        EXPECT_GE(*cut, c.widestFrom);
        EXPECT_LE(*cut, c.widestTo);
        // The carton named really reaches past the edge.
        const double along = jobNumber(c.job).textDirection == 1 ? c.top : c.left;
        const int room = jobNumber(c.job).textDirection == 1 ? 665 : 470;
        EXPECT_GT(along + reach(c.job, c.size, *cut), room);
    }
}

// Long runs are measured digit by digit: the widest text found so is the
// widest of every text of the run, measured one by one.
TEST(LabelEdge, TheDigitSearchFindsTheWidestTextOfLongRuns) {
    CartonNumberFormat marked;
    marked.prefix = QStringLiteral("C/NO. ");
    marked.suffix = QStringLiteral(" 箱");
    marked.withTotal = true;
    marked.total = 99999;
    CartonNumberFormat padded;
    padded.minDigits = 6;
    struct Case {
        const char* face;
        int first, last;
        CartonNumberFormat format;
    };
    const Case cases[] = {
        {"Liberation Sans", 1, 99999, {}},
        {"Liberation Serif", 10500, 31234, {}},
        {"Liberation Sans", 870, 25000, marked},
        {"DejaVu Sans", 5, 20017, padded},
        {"Liberation Serif", -15000, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.first) + " " + std::to_string(c.last));
        PrintJobRecord job = testJob(c.first, c.last, 1, 0);
        jobNumber(job).fontFace = QString::fromLatin1(c.face);
        job.numberFormat = c.format;
        const QFontMetrics fm(lk::makeFont(numberFont(jobNumber(job).fontFace, 50, 0)));
        auto reach = [&](int n) { return fm.horizontalAdvance(cartonNumberText(c.format, n, c.last)); };
        int widest = -1;
        for (int n = c.first; n <= c.last; ++n) widest = std::max(widest, reach(n));
        const WidestNumber found = widestNumber(job, jobNumber(job));
        EXPECT_NEAR(found.along, widest, 1e-6);
        EXPECT_GE(found.number, c.first);
        EXPECT_LE(found.number, c.last);
        EXPECT_NEAR(reach(found.number), widest, 1e-6);
    }
}

// Records every change of a control's enabled state, in order, and whether
// the busy notice's timer runs right after the busy state was entered.
class EnableLog : public QObject {
public:
    void watch(lk::DialogWindow& w, std::initializer_list<int> ids) {
        window = &w;
        for (int id : ids) {
            w.control(id)->installEventFilter(this);
            idOf[w.control(id)] = id;
        }
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::EnabledChange) return false;
        const bool enabled = static_cast<QWidget*>(o)->isEnabled();
        changes.push_back({idOf[o], enabled});
        // The last control of the busy state: what is queued now runs once
        // the busy state is complete and before the worker can report back.
        if (idOf[o] == ctl::kDirection && !enabled)
            QMetaObject::invokeMethod(
                this, [this] { timerAfterBusy = window->timerRunning(1); }, Qt::QueuedConnection);
        if (idOf[o] == ctl::kImportFile && enabled) timerAtGiveBack = window->timerRunning(1);
        return false;
    }
    lk::DialogWindow* window = nullptr;
    std::vector<std::pair<int, bool>> changes;
    std::map<QObject*, int> idOf;
    bool timerAfterBusy = false;
    bool timerAtGiveBack = true;
};

TEST_F(PrintCommandTest, PrintedJobDisablesTheControlsInOrderAndGivesThemBack) {
    loadPicture();
    select(1014, QStringLiteral("5"));
    dlg->button(1017)->click();
    // Page stepping on, as in preview mode, to see the busy state take it too.
    dlg->enableControl(1003, true);
    dlg->enableControl(1015, true);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    dialogs.printer = [&](QPrinter& p) {
        EXPECT_EQ(p.docName(), QStringLiteral("Print Window"));
        EXPECT_EQ(p.resolution(), 1200);
        p.setOutputFileName(pdf);
        return true;
    };
    EnableLog log;
    log.watch(*dlg, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1014, 1015, 1016, 1017, 1018, 1020, 1026});
    dlg->m_image.destroy();
    dlg->m_image.load(picturePath);
    dlg->sendCommand(1018);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
    settle(100);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已保存为PDF文件：") + pdf);
    EXPECT_TRUE(dialogs.messages[0].hadOwner);
    const std::vector<std::pair<int, bool>> expected = {
        {1000, false}, {1001, false}, {1002, false}, {1003, false}, {1015, false}, {1018, false},
        {1004, false}, {1005, false}, {1006, false}, {1014, false}, {1020, false},
        {1000, true},  {1001, true},  {1002, true},  {1003, false}, {1015, false}, {1018, true},
        {1004, true},  {1005, true},  {1006, true},  {1014, true},  {1020, true},
    };
    // Controls that were already in the wanted state send no change.
    std::vector<std::pair<int, bool>> wanted;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(i >= 11 && (expected[i].first == 1003 || expected[i].first == 1015))) wanted.push_back(expected[i]);
    EXPECT_EQ(log.changes, wanted);
    // The controls go with the click, before the worker reads the picture and
    // asks for a printer; the busy notice starts with the document.
    EXPECT_FALSE(log.timerAfterBusy);
    EXPECT_FALSE(log.timerAtGiveBack);
    EXPECT_FALSE(dlg->timerRunning(1));
    EXPECT_FALSE(dlg->m_image.isNull());
    const std::vector<QImage> pages = pdfPages(pdf, 30);
    ASSERT_EQ(pages.size(), 3u);
    // No margin of Qt's own: the first label's top-left corner (blue) sits
    // in the sheet's top-right corner, the second's halfway down.
    for (const QImage& page : pages) {
        EXPECT_TRUE(isBlue(page.pixel(page.width() - 1, 0)));
        EXPECT_FALSE(isBlue(page.pixel(0, 0)));
    }
    EXPECT_TRUE(isBlue(pages[0].pixel(pages[0].width() - 1, pages[0].height() / 2 + 1)));
    EXPECT_FALSE(isBlue(pages[2].pixel(pages[2].width() - 1, pages[2].height() / 2 + 1)));
}

// Outcomes of whole jobs: what reaches the PDF file and what the user hears.
TEST_F(PrintCommandTest, JobOutcomes) {
    struct Case {
        const char* name;
        bool removePicture;
        QString output;        // relative to the temporary folder, or absolute
        rlim_t fileSizeLimit;  // bytes a file may grow to while printing; 0: no limit
        int pages;             // -1: no file left
        std::vector<QString> messages;
        int printDialogs;
    };
    const QString failed = QStringLiteral("打印失败，文件未能传输至打印机");
    const Case cases[] = {
        {"saved as a PDF file", false, QStringLiteral("labels.pdf"), 0, 2,
         {QStringLiteral("已保存为PDF文件：") + dir.filePath(QStringLiteral("labels.pdf"))}, 1},
        {"picture gone: nothing printed", true, QStringLiteral("blank.pdf"), 0, -1,
         {QStringLiteral("无法读取页面图像，请重新导入设计后再打印")}, 0},
        {"disk full: the partial file is removed", false, QStringLiteral("full.pdf"), 4096, -1,
         {failed + QStringLiteral("\n原因：PDF文件没有写完整")}, 1},
        // A full device of the test's own (made below, as root), never the machine's.
        {"output that takes no data", false, QStringLiteral("full-device.pdf"), 0, -1,
         {failed + QStringLiteral("\n原因：PDF文件没有写完整")}, 1},
        // A device that takes everything: judged by its writes, as it cannot be read back.
        {"output that takes all data", false, QStringLiteral("null-device.pdf"), 0, -1,
         {QStringLiteral("已保存为PDF文件：") + dir.filePath(QStringLiteral("null-device.pdf"))}, 1},
        {"a folder that does not exist: the user is told, nothing starts", false,
         QStringLiteral("missing/folder/out.pdf"), 0, -1,
         {QStringLiteral("无法写入PDF文件：") + dir.filePath(QStringLiteral("missing/folder/out.pdf"))}, 1},
    };
    const QString fullDevice = dir.filePath(QStringLiteral("full-device.pdf"));
    const QString nullDevice = dir.filePath(QStringLiteral("null-device.pdf"));
    const bool haveDevice =
        ::mknod(QFile::encodeName(fullDevice).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
        ::mknod(QFile::encodeName(nullDevice).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool device = c.output.endsWith(QStringLiteral("-device.pdf"));
        if (device && !haveDevice) continue;  // not root: no device node of the test's own
        dialogs.messages.clear();
        dialogs.printDialogs = 0;
        ASSERT_TRUE(markedPicture(620, 877).save(picturePath));
        loadPicture();
        select(1006, QStringLiteral("1"));
        select(1014, QStringLiteral("2"));
        if (c.removePicture) QFile::remove(picturePath);
        const QString out = c.output.startsWith(u'/') ? c.output : dir.filePath(c.output);
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        dialogs.printer = [&](QPrinter& p) {
            p.setOutputFileName(out);
            if (c.fileSizeLimit) {
                // A full disk: writes past the limit fail (and raise no signal).
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.fileSizeLimit, oldLimit.rlim_max};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            return true;
        };
        // The picture is gone once: a second click asks again, so nothing is held.
        for (int click = 0; click < (c.removePicture ? 2 : 1); ++click) {
            dlg->sendCommand(1018);
            ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0; }));
            settle(100);
        }
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        if (c.fileSizeLimit) std::signal(SIGXFSZ, SIG_DFL);
        std::vector<QString> texts;
        for (const auto& m : dialogs.messages) texts.push_back(m.text);
        if (c.removePicture) {
            EXPECT_EQ(texts, std::vector<QString>(2, c.messages[0]));
            EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("larkspan"));
            EXPECT_TRUE(dialogs.messages[0].hadOwner);
        } else {
            EXPECT_EQ(texts, c.messages);
        }
        EXPECT_EQ(dialogs.printDialogs, c.printDialogs);
        if (device) {
            // The device stays a device.
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(out).constData(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        } else if (c.pages < 0) {
            EXPECT_FALSE(QFile::exists(out));
        } else {
            EXPECT_EQ(static_cast<int>(pdfPages(out, 20).size()), c.pages);
        }
        for (int id : {1000, 1001, 1002, 1018, 1004, 1005, 1006, 1014, 1020}) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
        EXPECT_FALSE(dlg->timerRunning(1));
    }
}

// --- One piece of work at a time -------------------------------------------

// An import clicked while a print runs, held before its print dialog or
// half-way through its PDF file: no file dialog, no import, the design stays;
// 导入文件, 打印, 预览 and 更多设置 come back once, with the print's done
// message, and the next click on 导入文件 asks for a file again.
TEST_F(PrintCommandTest, AnImportClickedWhileAPrintRunsStartsNothing) {
    const int workControls[] = {ctl::kImportFile, ctl::kPrint, ctl::kPreview, ctl::kMoreSettings};
    struct Case {
        const char* name;
        PrintHoldPoint at;
        bool busyNotice;  // the document has started
    };
    const Case cases[] = {
        {"before the print dialog", PrintHoldPoint::BeforePrinterDialog, false},
        {"between two sheets", PrintHoldPoint::BetweenSheets, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        loadPicture();
        select(ctl::kRangeTo, QStringLiteral("3"));
        dialogs.messages.clear();
        dialogs.fileFilters.clear();
        dialogs.printDialogs = 0;
        std::vector<int> enabledInDialog;
        dialogs.printer = [&](QPrinter& p) {
            for (int id : workControls)
                if (dlg->isControlEnabled(id)) enabledInDialog.push_back(id);
            p.setOutputFileName(pdf);
            return true;
        };
        EnableLog log;
        log.watch(*dlg, {ctl::kImportFile, ctl::kPrint, ctl::kPreview, ctl::kMoreSettings});

        HeldPrint held(c.at);
        dlg->sendCommand(ctl::kPrint);
        ASSERT_TRUE(held.reached());
        dialogs.files.push_back(picturePath);
        dlg->sendCommand(ctl::kImportFile);
        settle(100);
        EXPECT_TRUE(dialogs.fileFilters.empty()) << "the import asked for a file";
        EXPECT_EQ(dialogs.files.size(), 1u);
        EXPECT_EQ(lk::runningWorkers(), 1);
        EXPECT_FALSE(dlg->m_image.isNull());
        EXPECT_EQ(dlg->timerRunning(kBusyTimerId), c.busyNotice);
        for (int id : workControls) EXPECT_FALSE(dlg->isControlEnabled(id)) << id;
        if (c.at == PrintHoldPoint::BetweenSheets) {
            // The sheets so far are in a hidden file beside the chosen one.
            EXPECT_FALSE(QFile::exists(pdf));
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }

        held.release();
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
        settle(50);
        dialogs.files.clear();
        EXPECT_TRUE(enabledInDialog.empty());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已保存为PDF文件：") + pdf);
        EXPECT_EQ(pdfPages(pdf, 20).size(), 3u);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("labels.pdf")});
        // Each control went once, with the click, and came back once.
        const std::vector<std::pair<int, bool>> once = {
            {ctl::kImportFile, false}, {ctl::kPreview, false},     {ctl::kPrint, false},
            {ctl::kMoreSettings, false}, {ctl::kImportFile, true}, {ctl::kPreview, true},
            {ctl::kPrint, true},        {ctl::kMoreSettings, true},
        };
        EXPECT_EQ(log.changes, once);

        // The print is over: 导入文件 asks for a file again (and is cancelled).
        dlg->sendCommand(ctl::kImportFile);
        EXPECT_EQ(dialogs.fileFilters.size(), 1u);
        EXPECT_FALSE(dlg->m_image.isNull());
    }
}

// --- Progress and 取消 ------------------------------------------------------

// Whether 取消 shows in the busy notice.
bool cancelShown(const CLarkspanDlg& d) { return d.control(ctl::kCancelPrint)->isVisibleTo(&d); }

// The visible controls 取消 shares pixels with, and whether it lies on the preview.
std::vector<int> cancelOverlaps(const CLarkspanDlg& d) {
    std::vector<int> found;
    const QRect cancel = d.control(ctl::kCancelPrint)->geometry();
    if (cancel.intersects(QRect(0, 0, 471, 666))) found.push_back(0);
    const auto& controls = d.dialogTemplate().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QWidget* w = d.templateControls()[i];
        if (controls[i].id != ctl::kCancelPrint && w->isVisibleTo(&d) && w->geometry().intersects(cancel))
            found.push_back(controls[i].id);
    }
    return found;
}

// A person prints a run to a PDF file and clicks 取消 while it runs, held
// between two sheets: the notice counts the sheets, 取消 sits clear of every
// control, nothing is left in the folder, the user hears so and gets the
// window back; the next print runs whole, with nothing of the cancel left.
TEST_F(PrintCommandTest, APrintToAPdfFileShowsItsProgressAndCancelledLeavesNoFile) {
    struct Case {
        const char* name;
        int last;
        int perSheet;
        int heldAfter;  // sheets drawn when held
        QString progress;
        int sheets;
    };
    const Case cases[] = {
        {"one per sheet, held after sheet 3 of 10", 10, 1, 3, QStringLiteral("正在打印：第 3/10 张"), 10},
        {"two per sheet, held after sheet 1 of 5", 9, 2, 1, QStringLiteral("正在打印：第 1/5 张"), 5},
    };
    const int controls[] = {1000, 1001, 1002, 1018, 1004, 1005, 1006, 1014, 1020, 1027, 1028};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        loadPicture();
        select(ctl::kRangeTo, QString::number(c.last));
        dlg->button(c.perSheet == 2 ? ctl::kTwoPerSheet : ctl::kOnePerSheet)->click();
        dialogs.messages.clear();
        dialogs.printer = [&](QPrinter& p) {
            p.setOutputFileName(pdf);
            return true;
        };
        {
            HeldPrint held(PrintHoldPoint::BetweenSheets, c.heldAfter);
            dlg->sendCommand(ctl::kPrint);
            ASSERT_TRUE(held.reached());
            EXPECT_FALSE(cancelShown(*dlg)) << "取消 before the print had lasted a second";
            ASSERT_TRUE(waitFor([&] { return cancelShown(*dlg); }, 5000)) << "no progress after a second";
            EXPECT_EQ(dlg->m_printNotice.text, c.progress);
            // The line is drawn above the squares, clear of the preview.
            const QRect client = dlg->clientRect();
            const QRect line(client.width() - 240, client.height() - 62, 228, 20);
            const QImage image = dlg->clientImage().copy(line);
            EXPECT_FALSE(inkBounds(image, image.rect(), isDark).isEmpty());
            EXPECT_EQ(cancelOverlaps(*dlg), std::vector<int>{});
            EXPECT_TRUE(dlg->isControlEnabled(ctl::kCancelPrint));
            EXPECT_EQ(dlg->controlText(ctl::kCancelPrint), QStringLiteral("取消"));

            dlg->sendCommand(ctl::kCancelPrint);
            EXPECT_FALSE(dlg->isControlEnabled(ctl::kCancelPrint)) << "a second click would cancel again";
            held.release();
            ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
            settle(50);
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已取消打印，没有发送任何内容"));
        EXPECT_TRUE(dialogs.messages[0].hadOwner);
        // Neither the chosen file nor the hidden one.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        for (int id : controls) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
        EXPECT_FALSE(cancelShown(*dlg));
        EXPECT_FALSE(dlg->timerRunning(kBusyTimerId));

        // The next print is not cancelled by the last one's 取消.
        dialogs.messages.clear();
        dlg->sendCommand(ctl::kPrint);
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
        settle(50);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已保存为PDF文件：") + pdf);
        EXPECT_EQ(static_cast<int>(pdfPages(pdf, 10).size()), c.sheets);
        EXPECT_FALSE(cancelShown(*dlg));
    }
}

}  // namespace

namespace {

// --- The number's format and the calibration on paper -----------------------

class FormatAndCalibrationTest : public PrintCommandTest {
protected:
    // Prints the window's settings to a PDF file through the print command;
    // `whileOpen` runs while the print dialog is open.
    QString printToPdf(const QString& name, const std::function<void()>& whileOpen = {}) {
        const QString pdf = dir.filePath(name);
        dialogs.messages.clear();
        dialogs.printer = [pdf, whileOpen](QPrinter& p) {
            p.setOutputFileName(pdf);
            if (whileOpen) whileOpen();
            return true;
        };
        dlg->sendCommand(ctl::kPrint);
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
        settle(20);
        EXPECT_EQ(dialogs.messages.size(), 1u);
        return pdf;
    }
};

TEST_F(FormatAndCalibrationTest, EachSheetCarriesTheFormattedNumberAsItsText) {
    loadPicture();
    select(ctl::kRangeTo, QStringLiteral("3"));
    dlg->m_mark.numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    dlg->PlaceNumber(20, dlg->NumberRect().top);  // the whole text lies on the label
    EnableLog log;
    log.watch(*dlg, {ctl::kMoreSettings});
    // Changed while the print dialog is open: the job keeps its own copy.
    const QString pdf = printToPdf(QStringLiteral("formatted.pdf"), [&] {
        dlg->m_mark.numberFormat = {QStringLiteral("X"), 1, QString(), false, 0};
        dlg->m_mark.offsetXmm = 9;
    });
    // "更多设置" is taken away while the job prints and given back after.
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, bool>>{{ctl::kMoreSettings, false}, {ctl::kMoreSettings, true}}));
    EXPECT_EQ(pdfPageTexts(pdf), (std::vector<QString>{QStringLiteral("C/NO. 001/3"), QStringLiteral("C/NO. 002/3"),
                                                       QStringLiteral("C/NO. 003/3")}));

    // Two labels per sheet, turned into their halves, with a total of its own
    // and a suffix.
    dlg->m_mark.numberFormat = {QStringLiteral("No."), 1, QStringLiteral(" 箱"), true, 1200};
    dlg->m_mark.offsetXmm = 0;
    dlg->button(ctl::kTwoPerSheet)->click();
    const std::vector<QString> texts = pdfPageTexts(printToPdf(QStringLiteral("two.pdf")));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("No.1/1200 箱"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("No.2/1200 箱"))) << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("No.3/1200 箱"));
}

TEST_F(FormatAndCalibrationTest, OffsetsMoveThePictureAndTheNumbersByWholeDevicePixels) {
    loadPicture();
    select(ctl::kRangeTo, QStringLiteral("1"));
    const auto printWith = [&](double dx, double dy, const QString& name) {
        dlg->m_mark.offsetXmm = dx;
        dlg->m_mark.offsetYmm = dy;
        return printToPdf(name);
    };
    const QString zero = printWith(0, 0, QStringLiteral("zero.pdf"));
    const QString moved = printWith(5, 3, QStringLiteral("moved.pdf"));
    const QString left = printWith(-5, 0, QStringLiteral("left.pdf"));
    // Less than one pixel of the 1200 dpi device either way.
    const QString tiny = printWith(0.02, -0.02, QStringLiteral("tiny.pdf"));

    // The picture's blue corner at the printer's own resolution: one pixel
    // here is one device pixel.
    const auto blueAt1200 = [](const QString& pdf) {
        const QImage part = pdfPagePart(pdf, 0, 1200, QRect(0, 0, 1600, 1600));
        return inkBounds(part, part.rect(), isBlue);
    };
    const QRect b0 = blueAt1200(zero), b1 = blueAt1200(moved), b2 = blueAt1200(left);
    ASSERT_FALSE(b0.isEmpty());
    EXPECT_EQ(b0.topLeft(), QPoint(0, 0));
    const double x5 = 5 * 1200 / 25.4, y3 = 3 * 1200 / 25.4;
    EXPECT_NEAR(b1.left() - b0.left(), x5, 1.0);
    EXPECT_NEAR(b1.right() - b0.right(), x5, 1.0);
    EXPECT_NEAR(b1.top() - b0.top(), y3, 1.0);
    EXPECT_NEAR(b1.bottom() - b0.bottom(), y3, 1.0);
    // Moved left, the part past the sheet's edge is cut off.
    EXPECT_EQ(b2.left(), 0);
    EXPECT_NEAR(b2.right() - b0.right(), -x5, 1.0);
    EXPECT_EQ(b2.top(), b0.top());

    // The number goes with the picture.
    const QImage p0 = pdfPages(zero, 100).at(0), p1 = pdfPages(moved, 100).at(0);
    const auto black = [](QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; };
    const QRect n0 = inkBounds(p0, p0.rect(), black), n1 = inkBounds(p1, p1.rect(), black);
    ASSERT_FALSE(n0.isEmpty());
    EXPECT_NEAR(n1.left() - n0.left(), 5 * 100 / 25.4, 1.0);
    EXPECT_NEAR(n1.top() - n0.top(), 3 * 100 / 25.4, 1.0);
    // The same glyphs, at another sub-pixel phase of the 100 dpi rendering.
    EXPECT_NEAR(n1.width(), n0.width(), 1);
    EXPECT_NEAR(n1.height(), n0.height(), 1);

    // Below one device pixel nothing moves: the sheet is the one of 0 and 0.
    EXPECT_EQ(pdfPages(tiny, 100).at(0), p0);
}

}  // namespace
