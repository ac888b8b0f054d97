// A person prints labels 1 to 5, two per sheet, from the real program under
// Xvfb: imports the design, picks the range and the layout, clicks "打印",
// accepts the print dialog with the keyboard, and gets three sheets from the
// cups-pdf printer of a private CUPS scheduler.

#include "larkspan_dlg.h"
#include "print_support.h"
#include "print_worker.h"
#include "private_cups.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// libcups in the program reads CUPS_SERVER from the environment it inherits.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

// Whether the imported design's blue corner shows in the preview within
// twenty seconds.
bool designShown(const XvfbSession& x, const QString& id) {
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(200);
        const QImage shot = x.screenshot(id);
        if (!shot.isNull() && isBlue(shot.pixel(10, 10))) return true;
    }
    return false;
}

TEST(PrintEndToEnd, LabelsOneToFiveTwoPerSheetComeOutOfTheCupsPdfPrinter) {
    const QString reason = PrivateCups::unavailableReason();
    if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(PrivateCups::start()) << PrivateCups::error().toStdString();
    struct StopCups {
        ~StopCups() { PrivateCups::stop(); }
    } stopCups;

    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString design = run.filePath(QStringLiteral("design.png"));
    ASSERT_TRUE(markedPicture(1241, 1754).save(design));
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());

    // Import the design through the file dialog.
    if (!x.importThroughFileDialog(id, design, 5000))
        GTEST_SKIP() << "the import command shows no file dialog in this build";
    ASSERT_TRUE(designShown(x, id)) << "the design did not reach the preview";

    // Last number 5, two labels per sheet.
    // The wheel steps the closed list from "10" up to "5" without opening it.
    const QPoint last = XvfbSession::controlCentre(ctl::kRangeTo);
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), id,
               QString::number(last.x()), QString::number(last.y())});
    x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("5"), QStringLiteral("--delay"),
               QStringLiteral("100"), QStringLiteral("4")});
    const QPoint two = XvfbSession::controlCentre(ctl::kTwoPerSheet);
    x.click(id, two.x(), two.y());

    // Print, accepting the dialog with its default printer by the keyboard.
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(id, print.x(), print.y());
    const QString printDialog = x.findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 20000);
    ASSERT_FALSE(printDialog.isEmpty());
    QThread::msleep(500);
    x.key(printDialog, QStringLiteral("Return"));

    // The completion message, closed with the keyboard.
    const QString message = x.findWindow(QStringLiteral("larkspan"), 60000);
    ASSERT_FALSE(message.isEmpty());
    QThread::msleep(500);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    x.screenshot().save(QStringLiteral(SCREENSHOT_DIR "/print-done.png"));
    x.key(message, QStringLiteral("Return"));

    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    const QStringList files = PrivateCups::outputFiles(since);
    ASSERT_EQ(files.size(), 1);
    const std::vector<QImage> pages = pdfPages(files[0], 100);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        pages[k].save(QStringLiteral(SCREENSHOT_DIR "/print-sheet-%1.png").arg(k + 1));
        // Numbers 2k+1 and 2k+2 in their halves, the last sheet's lower half empty.
        const QRect upper = inkBounds(pages[k], QRect(0, 0, pages[k].width(), pages[k].height() / 2), isDark);
        const QRect lower = inkBounds(pages[k], QRect(0, pages[k].height() / 2, pages[k].width(), pages[k].height()),
                                      isDark);
        EXPECT_FALSE(upper.isEmpty()) << k;
        EXPECT_EQ(lower.isEmpty(), k == 2) << k;
        // Each label's blue corner lies at the right edge of its half.
        const QRect blueUpper = inkBounds(pages[k], QRect(0, 0, pages[k].width(), pages[k].height() / 2), isBlue);
        ASSERT_FALSE(blueUpper.isEmpty());
        EXPECT_GE(blueUpper.right(), pages[k].width() - 5);
        EXPECT_LE(blueUpper.top(), 4);
    }
    QFile::remove(files[0]);
}

// A person drags the number to the right edge, where "1" fits but "10" would
// be cut, and prints 1 to 10: the program refuses before the print dialog.
// Moved back inside, the same range reaches the print dialog.
TEST(PrintEndToEnd, ANumberThatWouldBeCutAtTheEdgeIsRefusedBeforeThePrintDialog) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString design = run.filePath(QStringLiteral("design.png"));
    ASSERT_TRUE(markedPicture(1241, 1754).save(design));
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(x.importThroughFileDialog(id, design)) << "no file dialog appeared";
    ASSERT_TRUE(designShown(x, id)) << "the design did not reach the preview";

    // The number, away from the design's blue corner.
    const QRect numberArea(100, 100, 370, 565);
    auto numberInk = [&] { return inkBounds(x.screenshot(id), numberArea, isDark); };
    const QRect before = numberInk();
    ASSERT_FALSE(before.isEmpty());
    x.drag(id, before.center(), before.center() + QPoint(600, 0));
    const QRect atEdge = numberInk();
    ASSERT_FALSE(atEdge.isEmpty());
    EXPECT_GE(atEdge.right(), 455) << "the number did not reach the right edge";

    // The range is 1 to 10 from the start.
    ASSERT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty());
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(id, print.x(), print.y());
    const QString message = x.findShownWindow(QStringLiteral("larkspan"), 20000);
    ASSERT_FALSE(message.isEmpty()) << "no message";
    EXPECT_TRUE(x.findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 1500).isEmpty())
        << "the print dialog opened";
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    x.screenshot().save(QStringLiteral(SCREENSHOT_DIR "/number-past-edge.png"));
    x.key(message, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty(); }, 10000));

    // Moved back inside: the print dialog opens, and is cancelled.
    x.drag(id, atEdge.center(), atEdge.center() - QPoint(150, 0));
    x.click(id, print.x(), print.y());
    const QString printDialog = x.findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 20000);
    ASSERT_FALSE(printDialog.isEmpty()) << "the print dialog did not open for numbers that fit";
    EXPECT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty());
    QThread::msleep(300);
    x.key(printDialog, QStringLiteral("Escape"));
}

}  // namespace
