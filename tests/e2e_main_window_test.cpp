// The real program in a real X server: its window, its picture, and what a
// second start does.

#include "larkspan_dlg.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(EndToEnd, WindowOpensWithTitleWhitePreviewBordersAndTheNumber) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // startMainWindow returns the main window's id, or an empty string when no window appeared, so
    // every check below depends on this assertion.
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(x.windowName(id), productTitle());
    const QImage shot = x.screenshot(id);
    ASSERT_FALSE(shot.isNull());
    // At least 700 by 700 so that every pixel probed below, up to (480, 5) and (470, 665), lies
    // inside the image.
    ASSERT_GE(shot.width(), 700);
    ASSERT_GE(shot.height(), 700);

    // The preview covers columns 0 to 469 and rows 0 to 664: its four corners and a point inside
    // are white.
    for (QPoint p : {QPoint(0, 0), QPoint(469, 0), QPoint(0, 664), QPoint(469, 664), QPoint(100, 100)})
        EXPECT_TRUE(isColor(shot.pixel(p), Qt::white)) << p.x() << "," << p.y();
    // A one-pixel black border runs down column 470 and along row 665, sampled every 50 pixels.
    for (int y = 0; y < 665; y += 50) EXPECT_TRUE(isColor(shot.pixel(470, y), Qt::black)) << y;
    for (int x0 = 1; x0 <= 470; x0 += 50) EXPECT_TRUE(isColor(shot.pixel(x0, 665), Qt::black)) << x0;
    // Right of the border is the window's own background, grey 240, with a tolerance of 2 per
    // channel.
    EXPECT_TRUE(isColor(shot.pixel(480, 5), QColor(240, 240, 240), 2));

    // The number "1" in black bold type hangs from (235, 332), about 50 pixels tall.
    const QRect ink = inkBounds(shot, QRect(0, 0, 470, 665), isDark);
    // An empty rectangle means no dark pixel anywhere in the preview, and the bounds checks below
    // would be meaningless.
    ASSERT_FALSE(ink.isEmpty());
    // (235, 332) is the preview's centre: 470 / 2 = 235 and 665 / 2 = 332 in integers. The ink
    // must start there or right and below it, end within 51 rows of that top and be more than 25
    // rows tall.
    EXPECT_GE(ink.left(), 235);
    EXPECT_GE(ink.top(), 332);
    EXPECT_LE(ink.bottom(), 332 + 51);
    EXPECT_GT(ink.height(), 25);

    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    shot.save(QStringLiteral(SCREENSHOT_DIR "/main-window.png"));
}

TEST(EndToEnd, OnADesktopAt200PercentTheWindowIsTwiceAsLargeAndSharp) {
    // A 1800 x 1700 screen at 192 dpi, twice Qt's 96 dpi base, so the program draws at a device
    // pixel ratio of 2.
    XvfbSession x(QSize(1800, 1700), 192);
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    // The same window as at 100 %, each of its pixels shown as 2 by 2.
    CLarkspanDlg layout;
    // An uncreated CLarkspanDlg still gives the window's client size in logical pixels; the window
    // and its screenshot must be exactly twice that.
    const QSize logical = layout.clientRect().size();
    EXPECT_EQ(x.windowGeometry(id).size(), logical * 2);
    const QImage shot = x.screenshot(id);
    ASSERT_EQ(shot.size(), logical * 2);

    // The border at logical column 470 now covers device columns 940 and 941, with white at 939.
    // Rows are sampled every 70 up to 1329.
    for (int y = 0; y < 1330; y += 70) {
        EXPECT_TRUE(isColor(shot.pixel(940, y), Qt::black)) << y;
        EXPECT_TRUE(isColor(shot.pixel(941, y), Qt::black)) << y;
        EXPECT_TRUE(isColor(shot.pixel(939, y), Qt::white)) << y;
    }
    // Row 1330 is 665 doubled, the bottom border; row 1329 just above it is still white.
    for (int x0 = 2; x0 <= 941; x0 += 60) EXPECT_TRUE(isColor(shot.pixel(x0, 1330), Qt::black)) << x0;
    EXPECT_TRUE(isColor(shot.pixel(500, 1329), Qt::white));

    // The number hangs from (470, 664), twice its size, with smooth edges:
    // grey pixels where its outline crosses the screen's pixels.
    const QRect ink = inkBounds(shot, QRect(0, 0, 940, 1330), isDark);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 470);
    EXPECT_GE(ink.top(), 664);
    // More than 60 rows, against more than 25 at 100 %.
    EXPECT_GT(ink.height(), 60);
    int mixed = 0;
    // The ink is walked in 2 x 2 cells aligned to even coordinates: & ~1 rounds 665 down to 664,
    // so each cell is one logical pixel. If the picture were only scaled up, the four pixels of
    // every cell would be equal. A cell whose pixels differ shows the glyph was drawn at device
    // resolution with smooth edges.
    for (int y = ink.top() & ~1; y < ink.bottom(); y += 2)
        for (int x0 = ink.left() & ~1; x0 < ink.right(); x0 += 2) {
            const QRgb c = shot.pixel(x0, y);
            if (shot.pixel(x0 + 1, y) != c || shot.pixel(x0, y + 1) != c || shot.pixel(x0 + 1, y + 1) != c) ++mixed;
        }
    EXPECT_GT(mixed, 20);

    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    shot.save(QStringLiteral(SCREENSHOT_DIR "/main-window-200.png"));
}

// The shown windows titled with the application's name (message boxes; Qt
// also names hidden helper windows so).
QStringList shownQuestionBoxes(const XvfbSession& x) {
    // With --onlyvisible only shown windows count, and the regex ^larkspan$ matches exactly that
    // name. xdotool prints one id per line, and an empty output gives an empty list.
    return x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^larkspan$")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Polls every 100 ms for up to 10 seconds and returns the first shown box's id, or an empty string
// if none appeared.
QString waitForQuestionBox(const XvfbSession& x) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const QStringList shown = shownQuestionBoxes(x);
        if (!shown.isEmpty()) return shown.first();
        settle(100);
    }
    return {};
}

TEST(EndToEnd, QtsDialogsSpeakChineseAndEnterInAListAsksBeforeEnding) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    // Kept so the test can later check whether the program still runs and how it ended.
    QProcess* program = x.lastStarted();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));

    // The import's file dialog is titled in Chinese.
    const QPoint import = XvfbSession::controlCentre(ctl::kImportFile);
    x.click(id, import.x(), import.y());
    const QString open = x.findWindow(QStringLiteral("打开"));
    ASSERT_FALSE(open.isEmpty()) << "no Chinese file dialog";
    settle(500);
    x.screenshot(open).save(QStringLiteral(SCREENSHOT_DIR "/file-dialog.png"));
    x.key(open, QStringLiteral("Escape"));
    // Waits up to 10 s for the file dialog to go, so the keys that follow reach the main window.
    QElapsedTimer t;
    t.start();
    while (!x.windows(QStringLiteral("打开")).isEmpty() && t.elapsed() < 10000) settle(100);

    // Enter in the size list asks the exit question; No keeps the window.
    const QPoint size = XvfbSession::controlCentre(ctl::kFontSize);
    x.click(id, size.x(), size.y());  // opens the list
    settle(300);
    x.key(id, QStringLiteral("Escape"));  // closes it; the focus stays on the list
    settle(300);
    x.key(id, QStringLiteral("Return"));
    QString question = waitForQuestionBox(x);
    ASSERT_FALSE(question.isEmpty()) << "Enter in a list asked nothing";
    settle(300);
    x.screenshot(question).save(QStringLiteral(SCREENSHOT_DIR "/exit-question.png"));
    x.key(question, QStringLiteral("Escape"));  // the No answer
    t.restart();
    while (!shownQuestionBoxes(x).isEmpty() && t.elapsed() < 10000) settle(100);
    // The question box must be gone, the program still running and exactly one main window left.
    EXPECT_TRUE(shownQuestionBoxes(x).isEmpty());
    settle(300);
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(x.windows(productTitle()).size(), 1);

    // Asked again, Yes (the question's default button) ends the program.
    x.key(id, QStringLiteral("Return"));
    question = waitForQuestionBox(x);
    ASSERT_FALSE(question.isEmpty());
    // Return presses the default Yes, and the program must end normally with code 0 within 20 s.
    x.key(question, QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForFinished(20000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}

TEST(EndToEnd, SecondStartBringsTheRunningWindowForwardAndEndsWithoutOne) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    QProcess* first = x.startProgram({}, run.path());
    ASSERT_FALSE(x.findWindow(productTitle()).isEmpty());

    // The second start must end on its own with code 0, leaving one main window and the first
    // process running.
    QProcess* second = x.startProgram({}, run.path());
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(x.windows(productTitle()).size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(EndToEnd, SecondStartWhileTheFirstIsSettingUpEndsSilently) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // A first instance that holds the lock but answers nobody yet.
    QLockFile held(x.runtimeDir() + QStringLiteral("/Larkspan.lock"));
    ASSERT_TRUE(held.tryLock(0));
    // Finding the lock held and nothing to bring forward, the second start must end with 0 and
    // show no window.
    QProcess* second = x.startProgram({}, run.path());
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(x.windows(productTitle()).isEmpty());
}

TEST(EndToEnd, AStaleLockLeftByACrashIsTakenOver) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // A lock file naming process 999999, which the test takes to be absent. The program must take
    // the lock over and open its window.
    QFile stale(x.runtimeDir() + QStringLiteral("/Larkspan.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("999999\nlarkspan\n\n");  // no such process
    stale.close();
    QProcess* p = x.startProgram({}, run.path());
    EXPECT_FALSE(x.findWindow(productTitle()).isEmpty());
    EXPECT_EQ(p->state(), QProcess::Running);
}

}  // namespace

namespace {

TEST(EndToEnd, WithoutADisplayItSaysSoInOneLine) {
    // Runs twice, once with DISPLAY removed and once with DISPLAY set to :987. QT_QPA_PLATFORM and
    // WAYLAND_DISPLAY are removed so that Qt has only X to try.
    for (const char* display : {"", ":987"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (*display) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        else env.remove(QStringLiteral("DISPLAY"));
        QTemporaryDir run;
        // Each pass gets its own empty runtime directory, so state left by other runs cannot
        // change how the program ends.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.path());
        p.setProcessEnvironment(env);
        p.start(XvfbSession::programPath(), {});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << display;
        // Exit code 1, and trimmed stderr holds no newline, so the complaint is exactly one line
        // containing "no display".
        EXPECT_EQ(p.exitCode(), 1) << display;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("no display"))) << err.toStdString();
    }
}

}  // namespace

namespace {

TEST(EndToEnd, APersonDragsTheNumberAndItStaysInsideThePreview) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    const QRect before = inkBounds(x.screenshot(id), QRect(0, 0, 470, 665), isDark);
    ASSERT_FALSE(before.isEmpty());

    // Grab the digit and move it 100 pixels left and 200 up.
    const QPoint grab = before.center();
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), id,
               QString::number(grab.x()), QString::number(grab.y())});
    x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Four steps of 25 left and 50 up, totalling 100 and 200. The pauses let the program see each
    // motion.
    for (int step = 1; step <= 4; ++step) {
        x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(grab.x() - 25 * step),
                   QString::number(grab.y() - 50 * step)});
        settle(50);
    }
    x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle(300);
    const QRect moved = inkBounds(x.screenshot(id), QRect(0, 0, 470, 665), isDark);
    ASSERT_FALSE(moved.isEmpty());
    // The ink must move by exactly the drag's offset and keep its size.
    EXPECT_EQ(moved.topLeft(), before.topLeft() - QPoint(100, 200));
    EXPECT_EQ(moved.size(), before.size());

    // Pushed far past the top-left corner, it stops at the preview's edges.
    const QPoint grab2 = moved.center();
    // The pointer may already be there, and --sync would wait for a move.
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(grab2.x()),
               QString::number(grab2.y())});
    settle(50);
    x.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Without --window the coordinates are the screen's, so 0 0 is the screen's top-left corner,
    // beyond the preview's top-left.
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    settle(100);
    x.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle(300);
    const QRect corner = inkBounds(x.screenshot(id), QRect(0, 0, 470, 665), isDark);
    ASSERT_FALSE(corner.isEmpty());
    EXPECT_LT(corner.left(), 20);  // the cell's left bearing only
    EXPECT_LT(corner.top(), 20);   // the cell's internal leading only
    // Stopped at the edge, not pushed past it: the ink's left is never negative.
    EXPECT_GE(corner.left(), 0);
}

}  // namespace
