// A person in the real program under Xvfb: sets the carton number's format
// in "更多设置" through its tab order, prints 1 to 3 through the print
// dialog to its PDF file entry, turns remembering on, moves the number,
// quits, starts again and finds design, place and format as they were.

#include "larkspan_dlg.h"
#include "print_support.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kMoreSettingsTitle = QStringLiteral("更多设置");

// The number's ink in the preview: dark, and not the design's blue.
QRect numberInk(const QImage& shot) {
    return inkBounds(shot, QRect(0, 0, 470, 665), [](QRgb c) { return isDark(c) && !isBlue(c); });
}

bool showsDesign(const QImage& shot) { return !shot.isNull() && isBlue(shot.pixel(10, 10)); }

// A visible window with exactly this title (message boxes share their title
// with a hidden window of the program), or "".
QString visibleWindow(const XvfbSession& x, const QString& title, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    do {
        const QStringList ids = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral(".")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (x.windowName(id) == title) return id;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return {};
}

TEST(EndToEnd, AFormattedRunIsPrintedAndTheSettingsAreThereAtTheNextStart) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString design = run.filePath(QStringLiteral("design.png"));
    ASSERT_TRUE(markedPicture(1241, 1754).save(design));
    // The user's own home and settings; no print system, so the print dialog
    // offers its PDF file entry, which writes into the current folder.
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("HOME"), run.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    const auto start = [&] {
        x.startProgram({}, run.path(), env);
        const QString id = x.findWindow(productTitle());
        if (!id.isEmpty()) settle(500);
        return id;
    };
    QString main = start();
    ASSERT_FALSE(main.isEmpty());
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));

    ASSERT_TRUE(x.importThroughFileDialog(main, design)) << "no file dialog appeared";
    ASSERT_TRUE(waitFor([&] { return showsDesign(x.screenshot(main)); }, 30000));
    settle(300);

    // The last number 3: the wheel steps the closed list up from "10".
    const QPoint last = XvfbSession::controlCentre(ctl::kRangeTo);
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), main,
               QString::number(last.x()), QString::number(last.y())});
    x.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("7"), QStringLiteral("--delay"),
               QStringLiteral("100"), QStringLiteral("4")});

    // "C/NO. ", three digits and the total, typed field by field.
    const QPoint moreButton = XvfbSession::controlCentre(ctl::kMoreSettings);
    x.click(main, moreButton.x(), moreButton.y());
    QString more = x.findWindow(kMoreSettingsTitle, 10000);
    ASSERT_FALSE(more.isEmpty());
    settle(300);
    x.type(more, QStringLiteral("C/NO. "));
    x.key(more, QStringLiteral("Tab"));
    x.type(more, QStringLiteral("3"));
    x.key(more, QStringLiteral("Tab"));
    x.key(more, QStringLiteral("Tab"));
    x.key(more, QStringLiteral("space"));
    x.key(more, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return x.windows(kMoreSettingsTitle).isEmpty(); }, 10000));
    settle(300);

    // The whole text is taken by the number rectangle: dragged by it to the
    // left so it fits on the label.
    const QRect wide = numberInk(x.screenshot(main));
    ASSERT_FALSE(wide.isEmpty());
    // Moved in from the preview's right edge when the dialog was confirmed.
    EXPECT_LE(wide.right(), 469);
    EXPECT_GE(wide.right(), 460);
    x.drag(main, QPoint(wide.left() + 10, wide.center().y()), QPoint(30, wide.center().y() + 150));
    const QImage formatted = x.screenshot(main);
    const QRect placed = numberInk(formatted);
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_LT(placed.left(), 40);
    EXPECT_GT(placed.width(), 200);
    EXPECT_LT(placed.right(), 469);
    formatted.save(QStringLiteral(SCREENSHOT_DIR "/main-formatted-number.png"));

    // Print 1 to 3 through the print dialog's PDF file entry.
    const QPoint print = XvfbSession::controlCentre(ctl::kPrint);
    x.click(main, print.x(), print.y());
    const QString printDialog = x.findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 20000);
    ASSERT_FALSE(printDialog.isEmpty());
    QThread::msleep(500);
    x.key(printDialog, QStringLiteral("Return"));
    const QString done = visibleWindow(x, QStringLiteral("larkspan"), 60000);
    ASSERT_FALSE(done.isEmpty());
    // The dialog proposes the run's name in the design's folder.
    const QString pdf = run.filePath(QStringLiteral("唛头_1-3.pdf"));
    EXPECT_EQ(pdfPageTexts(pdf), (std::vector<QString>{QStringLiteral("C/NO. 001/3"), QStringLiteral("C/NO. 002/3"),
                                                       QStringLiteral("C/NO. 003/3")}));
    x.key(done, QStringLiteral("Return"));
    settle(500);

    // Remembering on: seven fields on from the prefix.
    x.click(main, moreButton.x() - 5, moreButton.y());
    more = x.findWindow(kMoreSettingsTitle, 10000);
    ASSERT_FALSE(more.isEmpty());
    settle(300);
    for (int i = 0; i < 7; ++i) x.key(more, QStringLiteral("Tab"));
    x.key(more, QStringLiteral("space"));
    settle(300);
    x.screenshot(more).save(QStringLiteral(SCREENSHOT_DIR "/more-settings.png"));
    x.key(more, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return x.windows(kMoreSettingsTitle).isEmpty(); }, 10000));
    settle(300);

    // The number to its final place, then quit through the exit question.
    x.drag(main, placed.center(), placed.center() + QPoint(15, -300));
    const QRect left = numberInk(x.screenshot(main));
    ASSERT_FALSE(left.isEmpty());
    EXPECT_NEAR(left.top(), placed.top() - 300, 2);
    QProcess* first = x.lastStarted();
    x.key(main, QStringLiteral("Escape"));
    const QString question = visibleWindow(x, QStringLiteral("larkspan"), 10000);
    ASSERT_FALSE(question.isEmpty());
    settle(300);
    x.key(question, QStringLiteral("Return"));  // "Yes" is the default answer
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_TRUE(QFileInfo::exists(run.filePath(QStringLiteral("config/Velmora/Larkspan.conf"))));

    // The next start: design, place and format as they were left.
    main = start();
    ASSERT_FALSE(main.isEmpty());
    const QImage again = x.screenshot(main);
    EXPECT_TRUE(showsDesign(again));
    EXPECT_EQ(numberInk(again), left);
    again.save(QStringLiteral(SCREENSHOT_DIR "/main-restored.png"));
}

}  // namespace
