// The main window on screens that show more than one pixel for each of the
// window's own: Qt's scaling from the desktop's font resolution (Xft.dpi, as
// a desktop set to 150 % or 200 % gives it) and from QT_SCALE_FACTOR.
//
// The ScaledWindow tests check a window in this process; they run only when
// LARKSPAN_TEST_RATIO names the device pixel ratio the screen must have (CTest
// runs them so with QT_SCALE_FACTOR, and DesktopScale runs this program again
// inside an X server of its own with Xft.dpi set).

#include "about_dlg.h"
#include "more_settings_dlg.h"
#include "settings.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QProcess>
#include <QtMath>

namespace {

qreal expectedRatio() { return qEnvironmentVariable("LARKSPAN_TEST_RATIO").toDouble(); }

class ScaledWindow : public MainWindowTest {
protected:
    void SetUp() override {
        ratio_ = expectedRatio();
        if (ratio_ <= 0) GTEST_SKIP() << "runs on a scaled screen only (LARKSPAN_TEST_RATIO)";
        MainWindowTest::SetUp();
        dlg->show();
        ASSERT_TRUE(waitFor([&] { return dlg->isVisible(); }));
        settle(50);
        repaint();
    }
    qreal ratio_ = 0;
};

TEST_F(ScaledWindow, ControlsStayClearOfEachOtherThePreviewAndTheSwatch) {
    EXPECT_DOUBLE_EQ(dlg->devicePixelRatioF(), ratio_);
    // The window keeps its own size in its own pixels; the screen shows it larger.
    EXPECT_EQ(dlg->size(), dlg->clientRect().size());
    EXPECT_EQ(dlg->clientRect().size(), dlg->unitsToPixels(0, 0, 411, 410).size());
    for (const std::string& overlap : layoutOverlaps(*dlg)) ADD_FAILURE() << overlap;
    for (int id : {1006, 1014, 1005})
        EXPECT_TRUE(listShowsInFull(*dlg->comboBox(id), QStringLiteral("1000"))) << id;
}

// The smaller dialogs, built from their templates by the same layer.
void expectDialogsLaidOutClear(QWidget* owner) {
    CMoreSettingsDlg more(owner);
    more.create();
    for (const std::string& overlap : dialogOverlaps(more)) ADD_FAILURE() << "更多设置: " << overlap;
    CAboutDlg about(owner);
    about.create();
    for (const std::string& overlap : dialogOverlaps(about)) ADD_FAILURE() << "关于: " << overlap;
}

TEST_F(ScaledWindow, TheOtherDialogsStayClearToo) { expectDialogsLaidOutClear(dlg.get()); }

TEST_F(MainWindowTest, TheOtherDialogsAreLaidOutClearAtTheirOwnSize) { expectDialogsLaidOutClear(dlg.get()); }

TEST_F(ScaledWindow, ClientImageHoldsTheScreensPixelsAndDrawsThemSharp) {
    const QImage& img = dlg->clientImage();
    const QSize client = dlg->clientRect().size();
    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), ratio_);
    EXPECT_EQ(img.size(), QSize(qCeil(client.width() * ratio_), qCeil(client.height() * ratio_)));

    // The borders lie on the screen pixels of x = 470 and y = 665, straight
    // after the preview's last pixels, with nothing between.
    const int bx = qRound(470 * ratio_), by = qRound(665 * ratio_);
    for (int y = 0; y < by - 1; y += 37) {
        EXPECT_TRUE(isColor(img.pixel(bx, y), Qt::black)) << bx << "," << y;
        EXPECT_TRUE(isColor(img.pixel(bx - 1, y), Qt::white)) << bx - 1 << "," << y;
    }
    for (int x = qCeil(ratio_); x <= bx; x += 31) {
        EXPECT_TRUE(isColor(img.pixel(x, by), Qt::black)) << x << "," << by;
        EXPECT_TRUE(isColor(img.pixel(x, by - 1), Qt::white) || x >= bx) << x << "," << by - 1;
    }
    if (ratio_ == 2) {
        EXPECT_EQ(bx, 940);
        EXPECT_EQ(by, 1330);
        for (int y : {0, 700, 1329}) EXPECT_TRUE(isColor(img.pixel(941, y), Qt::black)) << y;
        for (int x : {2, 500, 941}) EXPECT_TRUE(isColor(img.pixel(x, 1331), Qt::black)) << x;
        EXPECT_FALSE(isColor(img.pixel(942, 500), Qt::black));
        EXPECT_FALSE(isColor(img.pixel(0, 1330), Qt::black));
    }

    // The number is drawn at the screen's pixels: its glyph edges are not
    // the 2 by 2 (or 3 by 3 ...) blocks of a one-to-one drawing enlarged.
    const lk::Rect r = dlg->NumberRect();
    const QRect area(qFloor(r.left * ratio_), qFloor(r.top * ratio_), qCeil(r.width() * ratio_),
                     qCeil(r.height() * ratio_));
    const QRect ink = inkBounds(img, area, isDark);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 30 * ratio_);
    const int block = qCeil(ratio_);
    int mixed = 0;
    for (int y = area.top(); y + block <= area.bottom(); y += block) {
        for (int x = area.left(); x + block <= area.right(); x += block) {
            bool same = true;
            for (int dy = 0; dy < block && same; ++dy)
                for (int dx = 0; dx < block && same; ++dx) same = img.pixel(x + dx, y + dy) == img.pixel(x, y);
            if (!same) ++mixed;
        }
    }
    EXPECT_GT(mixed, 20);
}

TEST_F(ScaledWindow, PictureIsStretchedSmoothlyAtTheScreensPixels) {
    // Stripes one picture pixel wide: a stretch to 470 by 665 enlarged to the
    // screen would show them in steps; the one made at the screen's pixels
    // matches a smooth stretch to that size exactly.
    QImage pic(940, 1330, QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) pic.setPixel(x, y, ((x / 3 + y / 5) % 2) ? qRgb(200, 30, 30) : qRgb(20, 40, 220));
    dlg->m_image.attach(pic);
    dlg->PlaceNumber(400, 600);
    dlg->invalidateAll();
    repaint();
    const int w = qRound(470 * ratio_), h = qRound(665 * ratio_);
    const QImage fresh = pic.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage& img = dlg->clientImage();
    int differ = 0;
    for (int y = 0; y < qRound(590 * ratio_); y += 7)
        for (int x = 0; x < w; x += 5)
            if ((img.pixel(x, y) & 0xFFFFFF) != (fresh.pixel(x, y) & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(isColor(img.pixel(w, h / 2), Qt::black));  // the border stays outside the picture
}

// Runs the ScaledWindow tests in an X server whose desktop is set to the
// font resolution given, in a process of their own (Qt reads the resolution
// when it starts).
void runScaledInXvfb(int xftDpi, qreal ratio) {
    XvfbSession x(QSize(2400, 2000), xftDpi);
    ASSERT_TRUE(x.ok());
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LARKSPAN_TEST_RATIO"), QString::number(ratio));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScaledWindow.*")});
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QString out = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 4 tests"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("SKIPPED"))) << out.toStdString();
}

TEST(DesktopScale, At150PercentTheWindowIsLaidOutAndDrawnForTheScreen) { runScaledInXvfb(144, 1.5); }

TEST(DesktopScale, At200PercentTheWindowIsLaidOutAndDrawnForTheScreen) { runScaledInXvfb(192, 2); }

}  // namespace
