// A person types the range into the real program under Xvfb: "301" as the
// first number and "315" as the last, each ended with Return, steps through
// them in preview mode, and prints them to the cups-pdf printer of a private
// CUPS scheduler: fifteen sheets, each with its own number.

#include "larkspan_dlg.h"
#include "print_support.h"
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

// Clicks into the list's field, replaces what it holds and presses Return.
void typeInto(const XvfbSession& x, const QString& id, int list, const QString& text) {
    const QPoint at = XvfbSession::controlCentre(list);
    x.click(id, at.x(), at.y());
    QThread::msleep(200);
    x.key(id, QStringLiteral("ctrl+a"));
    x.type(id, text);
    x.key(id, QStringLiteral("Return"));
    QThread::msleep(300);
}

void saveShot(const QImage& shot, const char* name) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    shot.save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name));
}

TEST(TypedRangeEndToEnd, ThreeHundredOneToThreeHundredFifteenTypedPrintFifteenLabels) {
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
    ASSERT_TRUE(x.importThroughFileDialog(id, design)) << "no file dialog appeared";
    ASSERT_TRUE(designShown(x, id)) << "the design did not reach the preview";

    // The last number first: a first number above the last would be lowered.
    typeInto(x, id, ctl::kRangeTo, QStringLiteral("315"));
    typeInto(x, id, ctl::kRangeFrom, QStringLiteral("301"));
    // Return in the lists asked nothing.
    EXPECT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 1000).isEmpty()) << "a message or question appeared";
    const QImage typed = x.screenshot(id);
    saveShot(typed, "typed-range.png");
    // The preview shows the typed first number (its ink is in the number's place).
    EXPECT_FALSE(inkBounds(typed, QRect(100, 100, 370, 565), isDark).isEmpty());

    // Preview mode: the counter below the buttons, two steps on.
    const QPoint preview = XvfbSession::controlCentre(ctl::kPreview);
    const QPoint next = XvfbSession::controlCentre(ctl::kNextPage);
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);
    x.click(id, next.x(), next.y());
    QThread::msleep(200);
    x.click(id, next.x(), next.y());
    QThread::msleep(500);
    const QImage counter = x.screenshot(id);
    saveShot(counter, "preview-counter.png");
    // Something is written in the band below the preview buttons.
    const QRect band(0, next.y() + 14, 470, counter.height() - next.y() - 14);
    EXPECT_FALSE(inkBounds(counter, band, isDark).isEmpty()) << "no counter below the buttons";
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);

    // Print: the dialog proposes the PDF file; Return prints on the default printer.
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(id, print.x(), print.y());
    const QString printDialog = x.findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 20000);
    ASSERT_FALSE(printDialog.isEmpty());
    QThread::msleep(800);
    saveShot(x.screenshot(), "print-dialog-proposal.png");
    x.key(printDialog, QStringLiteral("Return"));

    const QString message = x.findWindow(QStringLiteral("larkspan"), 60000);
    ASSERT_FALSE(message.isEmpty());
    QThread::msleep(500);
    x.key(message, QStringLiteral("Return"));

    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    const QStringList files = PrivateCups::outputFiles(since);
    ASSERT_EQ(files.size(), 1);
    // One label per sheet; the queue's PDF keeps no readable text, so each
    // sheet is told apart by its number's ink: every sheet carries one, and
    // no two neighbours carry the same.
    const std::vector<QImage> pages = pdfPages(files[0], 50);
    ASSERT_EQ(pages.size(), 15u);
    auto numberPart = [&](std::size_t k) {
        const QImage& p = pages[k];
        return p.copy(QRect(p.width() / 3, p.height() / 3, p.width() * 2 / 3, p.height() * 2 / 3));
    };
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const QImage part = numberPart(k);
        EXPECT_FALSE(inkBounds(part, part.rect(), isDark).isEmpty()) << k;
        if (k > 0) {
            EXPECT_NE(part, numberPart(k - 1)) << k;
        }
    }
    pages[0].save(QStringLiteral(SCREENSHOT_DIR "/typed-range-sheet-1.png"));
    QFile::remove(files[0]);
}

}  // namespace
