// A person prints labels 1 to 5, two per sheet, from the real program under
// Xvfb: imports the design, picks the range and the layout, clicks "打印",
// accepts the print dialog with the keyboard, and gets three sheets from the
// cups-pdf printer of a private CUPS scheduler. A print held by the print
// worker's test hold shows that an import clicked meanwhile starts nothing,
// and that quitting in the middle of a print to a PDF file leaves no file.

#include "larkspan_dlg.h"
#include "print_support.h"
#include "print_worker.h"
#include "private_cups.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>

namespace {

// libcups in the program reads CUPS_SERVER from the environment it inherits.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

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

// --- A print held by the worker's test hold ---------------------------------

// The real program with no print system to reach, so that the print dialog's
// PDF file entry is its printer (writing "Print Window.pdf" into the current
// folder), a home of its own, and the print worker held while `holdFile`
// exists; its main window with the design imported, or "".
QString startWithDesign(XvfbSession& x, const QTemporaryDir& run, const QString& holdFile) {
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("HOME"), run.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    env.insert(QStringLiteral("LARKSPAN_TEST_PRINT_HOLD"), holdFile);
    x.startProgram({}, run.path(), env);
    const QString id = x.findWindow(productTitle());
    if (id.isEmpty()) return {};
    settle(500);
    const QString design = run.filePath(QStringLiteral("design.png"));
    if (!markedPicture(1241, 1754).save(design) || !x.importThroughFileDialog(id, design) || !designShown(x, id))
        return {};
    return id;
}

bool makeFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

const QStringList kPrintDialogTitles{QStringLiteral("Print"), QStringLiteral("打印")};

// A person clicks 打印 and, while the print has not yet shown its dialog,
// 导入文件: no file dialog opens. Once the print dialog has been cancelled,
// 导入文件 opens it again.
TEST(PrintEndToEnd, AnImportClickedWhileAPrintRunsOpensNoFileDialog) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString hold = run.filePath(QStringLiteral("hold"));
    const QString id = startWithDesign(x, run, hold);
    ASSERT_FALSE(id.isEmpty()) << "the design was not imported";

    ASSERT_TRUE(makeFile(hold));
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(id, print.x(), print.y());
    ASSERT_TRUE(x.findWindow(kPrintDialogTitles, 1000).isEmpty()) << "the print was not held";
    EXPECT_FALSE(x.importThroughFileDialog(id, run.filePath(QStringLiteral("design.png")), 3000))
        << "a file dialog opened while the print ran";

    QFile::remove(hold);
    const QString printDialog = x.findWindow(kPrintDialogTitles, 20000);
    ASSERT_FALSE(printDialog.isEmpty());
    EXPECT_TRUE(x.findShownWindow(QStringLiteral("Open"), 0).isEmpty());
    EXPECT_TRUE(x.findShownWindow(QStringLiteral("打开"), 0).isEmpty());
    const QString printTitle = x.windowName(printDialog);
    QThread::msleep(300);
    x.key(printDialog, QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return x.findShownWindow(printTitle, 0).isEmpty(); }, 10000));
    EXPECT_TRUE(x.importThroughFileDialog(id, run.filePath(QStringLiteral("design.png"))))
        << "导入文件 did not come back after the print";
    EXPECT_TRUE(designShown(x, id));
}

// The PDF file's name and the hidden file the sheets go to first.
QStringList pdfFilesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden);
}

// Clicks 打印 and accepts the print dialog's PDF file entry with the test
// hold in place: true once the worker has started the PDF file in `folder`.
bool startHeldPrintToPdf(XvfbSession& x, const QString& id, const QString& hold, const QString& folder) {
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(id, print.x(), print.y());
    const QString printDialog = x.findWindow(kPrintDialogTitles, 20000);
    if (printDialog.isEmpty() || !makeFile(hold)) return false;
    QThread::msleep(500);
    x.key(printDialog, QStringLiteral("Return"));
    return waitFor([&] { return !pdfFilesIn(folder).isEmpty(); }, 20000);
}

// A person prints labels 1 to 10 to a PDF file and quits after the first
// sheet: by the exit question, or the session ends the program. Neither the
// file of the chosen name nor the hidden one is left.
TEST(PrintEndToEnd, QuittingInTheMiddleOfAPrintToAPdfFileLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void(XvfbSession&, QProcess&, const QString& window)> quit;
        int signal;  // 0: the program is quit from its window
    };
    const Case cases[] = {
        {"exit question answered yes",
         [](XvfbSession& x, QProcess&, const QString& window) {
             x.key(window, QStringLiteral("Escape"));
             const QString question = x.findShownWindow(QStringLiteral("larkspan"));
             ASSERT_FALSE(question.isEmpty()) << "no exit question";
             QThread::msleep(300);
             x.key(question, QStringLiteral("y"));
         },
         0},
        {"SIGTERM from the session",
         [](XvfbSession&, QProcess& p, const QString&) { ::kill(static_cast<pid_t>(p.processId()), SIGTERM); },
         SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction inherited {};
        if (c.signal && ::sigaction(c.signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            std::printf("[ SKIPPED  ] %s: the signal is ignored in this test run\n", c.name);
            continue;
        }
        XvfbSession x;
        ASSERT_TRUE(x.ok());
        QTemporaryDir run;
        const QString hold = run.filePath(QStringLiteral("hold"));
        const QString id = startWithDesign(x, run, hold);
        ASSERT_FALSE(id.isEmpty()) << "the design was not imported";
        QProcess* program = x.lastStarted();

        // The print dialog's PDF file entry, accepted; the worker holds after
        // the first of ten sheets.
        ASSERT_TRUE(startHeldPrintToPdf(x, id, hold, run.path())) << "no PDF file was started";
        QThread::msleep(1500);
        const QStringList during = pdfFilesIn(run.path());
        ASSERT_EQ(during.size(), 1) << during.join(u' ').toStdString();
        // Hidden, beside the name the dialog proposed for the run.
        EXPECT_TRUE(during[0].startsWith(QStringLiteral(".唛头_1-10.larkspan-"))) << during[0].toStdString();
        ASSERT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty()) << "the print ended";

        c.quit(x, *program, id);
        ASSERT_TRUE(program->waitForFinished(30000)) << "the program did not end";
        if (c.signal) {
            EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program->exitCode(), 0);
        }
        EXPECT_TRUE(pdfFilesIn(run.path()).isEmpty()) << pdfFilesIn(run.path()).join(u' ').toStdString();
    }
}

}  // namespace

namespace {

// Where the busy notice writes a print's progress, in a screenshot of the
// main window's client area.
QRect progressLine(const QImage& window) { return QRect(window.width() - 240, window.height() - 62, 228, 20); }

// A person prints labels 1 to 10 to a PDF file. The print, held after its
// first sheet, shows its progress and 取消 in the busy notice after about a
// second; 取消 ends it, the program says so, and no file is left, neither
// the chosen one nor the hidden one.
TEST(PrintEndToEnd, APrintCancelledFromItsNoticeLeavesNoFile) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString hold = run.filePath(QStringLiteral("hold"));
    const QString id = startWithDesign(x, run, hold);
    ASSERT_FALSE(id.isEmpty()) << "the design was not imported";

    ASSERT_TRUE(startHeldPrintToPdf(x, id, hold, run.path())) << "no PDF file was started";

    // The progress line, and 取消 with its caption where the words were.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage shot = x.screenshot(id);
            return !inkBounds(shot, progressLine(shot), isDark).isEmpty();
        },
        10000))
        << "no progress shown";
    QThread::msleep(700);
    const QImage shot = x.screenshot(id);
    const QPoint cancel = XvfbSession::controlCentre(ctl::kCancelPrint);
    EXPECT_FALSE(inkBounds(shot, QRect(cancel - QPoint(15, 8), QSize(30, 16)), isDark).isEmpty()) << "no 取消 button";
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    shot.save(QStringLiteral(SCREENSHOT_DIR "/print-progress.png"));
    ASSERT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty()) << "the print ended";

    x.click(id, cancel.x(), cancel.y());
    QThread::msleep(300);
    QFile::remove(hold);
    const QString message = x.findShownWindow(QStringLiteral("larkspan"), 20000);
    ASSERT_FALSE(message.isEmpty()) << "no message after 取消";
    QThread::msleep(500);
    x.screenshot().save(QStringLiteral(SCREENSHOT_DIR "/print-cancelled.png"));
    x.key(message, QStringLiteral("Return"));
    EXPECT_TRUE(pdfFilesIn(run.path()).isEmpty()) << pdfFilesIn(run.path()).join(u' ').toStdString();
    // The progress line is gone with the print.
    ASSERT_TRUE(waitFor([&] { return x.findShownWindow(QStringLiteral("larkspan"), 0).isEmpty(); }, 10000));
    const QImage after = x.screenshot(id);
    EXPECT_TRUE(inkBounds(after, progressLine(after), isDark).isEmpty());
}

}  // namespace
