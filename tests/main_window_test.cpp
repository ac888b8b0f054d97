// The main window after set-up, its settings handlers and the exit question.

#include "dialogs.h"
#include "font_description.h"
#include "larkspan_app.h"
#include "number_font.h"
#include "settings.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCollator>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

namespace {

using StartupTest = MainWindowTest;

// The table pairs each control id with the text it gets from the template and its start state. Ids
// 1 and 2 exist but are hidden, and 1003 and 1015 start disabled. The ASSERT ends the test at the
// first missing control, so the text and state checks after it never run against a null control.
TEST_F(StartupTest, ControlsAreBuiltFromTheTemplateWithTheirStartState) {
    struct Expect { int id; const char* text; bool enabled; bool visible; };
    const Expect table[] = {
        {1, "确定", true, false},        {2, "取消", true, false},
        {1000, "导入文件", true, true},  {1001, "字体颜色选取", true, true},
        {1002, "预览", true, true},      {1003, "下一页", false, true},
        {1015, "上一页", false, true},   {1016, "每版打印一页", true, true},
        {1017, "每版打印两页", true, true}, {1018, "打印", true, true},
        {1023, "关于我们", true, true},  {1024, "访问官网", true, true},
        {1032, "新建空白唛头…", true, true},
    };
    for (const Expect& e : table) {
        ASSERT_NE(dlg->control(e.id), nullptr) << e.id;
        EXPECT_EQ(dlg->controlText(e.id), QString::fromUtf8(e.text)) << e.id;
        EXPECT_EQ(dlg->isControlEnabled(e.id), e.enabled) << e.id;
        // isVisibleTo is measured relative to the dialog, so the check holds even though the
        // dialog itself has not been shown in this test.
        EXPECT_EQ(dlg->control(e.id)->isVisibleTo(dlg.get()), e.visible) << e.id;
    }
    EXPECT_TRUE(dlg->isChecked(1016));
    EXPECT_FALSE(dlg->isChecked(1017));
    // The radio buttons form one group: choosing one clears the other.
    dlg->button(1017)->click();
    EXPECT_TRUE(dlg->isChecked(1017));
    EXPECT_FALSE(dlg->isChecked(1016));
    // The title is compared in full, including the spaces and the full-width punctuation.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Velmora唛头打印助手 V8.3   <一键打印，箱号自动增加>"));
}

// Each row gives an entry count, the first and last entries, the selected index and the text the
// list shows. The last column checks that the shown text agrees with the selection.
TEST_F(StartupTest, ListsHoldTheirEntriesAndSelections) {
    struct Expect { int id; int count; const char* first; const char* last; int selected; const char* selectedText; };
    const Expect table[] = {
        {1026, 2, "MS Office", "WPS", 0, "MS Office"},
        {1005, 146, "10", "300", 20, "50"},
        {1020, 2, "文字横排", "文字竖排", 1, "文字竖排"},
        {1006, 1000, "1", "1000", 0, "1"},
        {1014, 1000, "1", "1000", 9, "10"},
    };
    for (const Expect& e : table) {
        EXPECT_EQ(dlg->listCount(e.id), e.count) << e.id;
        EXPECT_EQ(dlg->listEntry(e.id, 0), QString::fromUtf8(e.first)) << e.id;
        EXPECT_EQ(dlg->listEntry(e.id, e.count - 1), QString::fromUtf8(e.last)) << e.id;
        EXPECT_EQ(dlg->listSelection(e.id), e.selected) << e.id;
        EXPECT_EQ(dlg->controlText(e.id), QString::fromUtf8(e.selectedText)) << e.id;
    }
    // List 1005 runs from 10 to 300 in steps of 2, which gives (300 − 10) / 2 + 1 = 146 entries.
    // Entry 6 is 10 + 2·6 = 22, entry 144 is 298, and the start index 20 gives 50. Lists 1006 and
    // 1014 both hold 1 to 1000; 1014 starts at index 9, "10".
    EXPECT_EQ(dlg->listEntry(1005, 144), QStringLiteral("298"));
    EXPECT_EQ(dlg->listEntry(1005, 6), QStringLiteral("22"));

    // Faces: the desktop's own face selected (or, when it cannot draw
    // Chinese, the Chinese face the program maps its dialog faces to), every
    // installed family listed once (the selected face may stand twice), in
    // collation order.
    QString face = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    if (!QFontDatabase::writingSystems(face).contains(QFontDatabase::SimplifiedChinese))
        face = lk::mapFaceName(QStringLiteral("微软雅黑"));
    // Whichever of the two faces applies is expected both as the list's shown text and, later, as
    // the number's face.
    EXPECT_EQ(dlg->controlText(1004), face);
    const QStringList families = QFontDatabase::families();
    // The count must lie between the number of installed families and one more than that. The
    // extra one allows the selected face to stand a second time.
    EXPECT_GE(dlg->listCount(1004), families.size());
    EXPECT_LE(dlg->listCount(1004), families.size() + 1);
    // Each adjacent pair must compare as not greater under the default locale's collation, so
    // equal neighbours pass and any inversion is reported with its index.
    QCollator collator{QLocale()};
    for (int i = 1; i < dlg->listCount(1004); ++i)
        EXPECT_LE(collator.compare(dlg->listEntry(1004, i - 1), dlg->listEntry(1004, i)), 0) << i;
}

TEST_F(StartupTest, NoControlOverlapsAnotherThePreviewOrTheSwatch) {
    // layoutOverlaps returns one description per clash. Each becomes a separate non-fatal failure,
    // so a single run reports every overlap.
    for (const std::string& overlap : layoutOverlaps(*dlg)) ADD_FAILURE() << overlap;
}

TEST_F(StartupTest, FourDigitsShowInFullInTheRangeAndSizeLists) {
    // "8888" is checked besides the longest entry "1000", so four wide digits must fit in each of
    // the three number lists.
    for (int id : {1006, 1014, 1005}) {
        const QComboBox* list = dlg->comboBox(id);
        EXPECT_TRUE(listShowsInFull(*list, QStringLiteral("1000"))) << id;
        EXPECT_TRUE(listShowsInFull(*list, QStringLiteral("8888"))) << id;
    }
    // A list wide enough already keeps its template width.
    EXPECT_EQ(dlg->comboBox(1005)->width(), dlg->unitsToPixels(332, 101, 48, 30).width());
}

// This test uses a plain TEST instead of the fixture, so the dialog can be inspected before
// create() and again before and after its first paint. The scripted dialogs are installed before
// construction, so any message or chooser shown during set-up goes to them.
TEST(StartupValues, SettingsAndFieldsBeforeAndAfterTheFirstPaint) {
    ScriptedDialogs dialogs;
    lk::setUserDialogs(&dialogs);
    CLarkspanDlg d;
    // Before create() the preview has no width and no image.
    EXPECT_EQ(d.m_previewWidth, 0);
    EXPECT_TRUE(d.m_image.isNull());
    d.create();  // set-up only: the first paint has not run yet
    // The mark at start: the number alone, selected.
    ASSERT_EQ(d.ElementCount(), 1);
    ASSERT_NE(d.Number(), nullptr);
    EXPECT_EQ(d.m_selectedElement, 0);
    EXPECT_FALSE(d.m_blankLabel);
    EXPECT_EQ(d.m_mark.paper, std::nullopt);
    EXPECT_EQ(d.Number()->fontColor, 0u);
    EXPECT_EQ(d.Number()->textDirection, 0);
    EXPECT_EQ(d.m_numberText, QStringLiteral("1"));
    // Before the first paint the number still has size 22, although the size list already shows
    // 50.
    EXPECT_EQ(d.Number()->size, 22);
    EXPECT_EQ(d.Number()->fontFace, d.controlText(1004));
    // The preview is 470 × 665, and the number starts at its centre, (470 / 2, 665 / 2) = (235,
    // 332), with integer division.
    EXPECT_EQ(d.m_previewWidth, 470);
    EXPECT_EQ(d.m_previewHeight, 665);
    EXPECT_EQ(d.m_busyPhase, 0);
    EXPECT_EQ(d.m_previewNumber, 1);
    EXPECT_EQ(d.m_dragOffsetX, 0);
    EXPECT_EQ(d.m_dragOffsetY, 0);
    EXPECT_FALSE(d.m_dragging);
    EXPECT_TRUE(d.m_image.isNull());
    EXPECT_NE(d.m_comboFont, nullptr);
    EXPECT_EQ(d.m_comboFont, d.control(1004));
    EXPECT_EQ(d.m_comboTo, d.control(1014));
    // The face list's enumeration ended with the last installed family.
    EXPECT_EQ(d.m_lastFontFace, QFontDatabase::families().last());
    EXPECT_EQ(theApp.restartFlags(), 1u);  // restart support only
    // The expected rectangle is measured independently: the extent of "1" in the number's face at
    // size 22, placed at (235, 332).
    const QSize e22 = lk::textExtent(numberFont(d.Number()->fontFace, 22, 0), QStringLiteral("1"));
    EXPECT_NEAR(d.m_numberExtent.cy, 22, 1);
    EXPECT_EQ(d.NumberRect(), (lk::Rect{235, 332, 235 + e22.width(), 332 + e22.height()}));

    // sendPostedEvents delivers the queued events and updateNow runs the paint. The paint takes 50
    // from the size list, remeasures the extent and keeps the top-left corner in place.
    QCoreApplication::sendPostedEvents();
    d.updateNow();
    EXPECT_EQ(d.Number()->size, 50);
    EXPECT_NEAR(d.m_numberExtent.cy, 50, 1);
    EXPECT_EQ(d.NumberRect().left, 235);
    EXPECT_EQ(d.NumberRect().top, 332);
    EXPECT_EQ(d.NumberRect().width(), d.m_numberExtent.cx);
    EXPECT_EQ(d.NumberRect().height(), d.m_numberExtent.cy);

    // The About entry follows the platform's entries of the window menu.
    const auto& menu = d.menuItems();
    ASSERT_GE(menu.size(), 2u);
    // The entry just before About carries command 0.
    EXPECT_EQ(menu[menu.size() - 2].command, 0u);
    EXPECT_EQ(menu.back().command, kIdmAboutBox);
    EXPECT_EQ(menu.back().text, QStringLiteral("关于 Larkspan(&A)..."));
    // This clears the pointer to the local ScriptedDialogs, so nothing after this test reaches it
    // once it is destroyed.
    lk::setUserDialogs(nullptr);
}

using SettingsTest = MainWindowTest;

// Each case picks the last number before the first. A first number above the last is lowered to
// it, so 25 with a last of 10 becomes 10, while 10 and 4 stay. m_numberText always follows the
// first number that is shown.
TEST_F(SettingsTest, FirstNumberIsPulledDownToTheLastAndShown) {
    struct Case { const char* last; const char* first; const char* firstAfter; };
    const Case cases[] = {{"10", "25", "10"}, {"10", "10", "10"}, {"10", "4", "4"}, {"1000", "999", "999"}};
    for (const Case& c : cases) {
        pick(*dlg, 1014, QString::fromUtf8(c.last));
        pick(*dlg, 1006, QString::fromUtf8(c.first));
        EXPECT_EQ(dlg->controlText(1006), QString::fromUtf8(c.firstAfter)) << c.first;
        EXPECT_EQ(dlg->controlText(1014), QString::fromUtf8(c.last));
        EXPECT_EQ(dlg->m_numberText, QString::fromUtf8(c.firstAfter));
    }
    // Changing the last number alone changes nothing else.
    pick(*dlg, 1006, QStringLiteral("5"));
    // Setting the last number to 3, below a first number of 5, lowers nothing. The pull-down
    // happens only when the first number is picked.
    pick(*dlg, 1014, QStringLiteral("3"));
    EXPECT_EQ(dlg->controlText(1006), QStringLiteral("5"));
    EXPECT_EQ(dlg->controlText(1014), QStringLiteral("3"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("5"));
}

// The handler only stores the direction and marks a paint pending; the rectangle changes on the
// repaint. Its width and height swap while left and top stay, and going back restores the original
// rectangle exactly.
TEST_F(SettingsTest, DirectionChangeTurnsTheRectangleAboutItsTopLeftCorner) {
    const lk::Rect before = dlg->NumberRect();
    pick(*dlg, 1020, QStringLiteral("文字横排"));
    EXPECT_EQ(dlg->Number()->textDirection, 1);
    EXPECT_TRUE(dlg->paintPending());
    repaint();
    EXPECT_EQ(dlg->NumberRect().left, before.left);
    EXPECT_EQ(dlg->NumberRect().top, before.top);
    EXPECT_EQ(dlg->NumberRect().width(), before.height());
    EXPECT_EQ(dlg->NumberRect().height(), before.width());
    pick(*dlg, 1020, QStringLiteral("文字竖排"));
    EXPECT_EQ(dlg->Number()->textDirection, 0);
    repaint();
    EXPECT_EQ(dlg->NumberRect(), before);
}

TEST_F(SettingsTest, FaceOrSizeChangeRemeasuresOnTheNextPaint) {
    // Picking size 100 only marks a paint pending. The repaint stores the size and remeasures the
    // extent (height within 1 of 100), and the left edge stays at 235.
    pick(*dlg, 1005, QStringLiteral("100"));
    EXPECT_TRUE(dlg->paintPending());
    EXPECT_EQ(dlg->Number()->size, 50);  // stored by the paint, not the handler
    repaint();
    EXPECT_EQ(dlg->Number()->size, 100);
    EXPECT_NEAR(dlg->m_numberExtent.cy, 100, 1);
    EXPECT_EQ(dlg->NumberRect().left, 235);

    // Entry 0 of the face list is used as "another" face; after the repaint the number's face
    // equals it.
    const QString other = dlg->listEntry(1004, 0);
    pick(*dlg, 1004, other);
    repaint();
    EXPECT_EQ(dlg->Number()->fontFace, other);
}

TEST_F(SettingsTest, ColourDialogOkRepaintsSwatchAndNumberCancelChangesNothing) {
    // The swatch point (right − 180, 120) starts black, matching the number's colour 0.
    const int right = dlg->clientRect().width();
    const QPoint swatch(right - 180, 120);
    EXPECT_TRUE(isColor(dlg->clientImage().pixel(swatch), Qt::black));

    dlg->sendCommand(1001);  // no answer queued: cancelled
    EXPECT_EQ(dlg->Number()->fontColor, 0u);
    EXPECT_FALSE(dlg->paintPending());

    // The queued QColor(255, 0, 0) is stored in the 0x00BBGGRR layout, so red lands in the low
    // byte as 0x0000FF.
    dialogs.colors.push_back(QColor(255, 0, 0));
    dlg->sendCommand(1001);
    EXPECT_EQ(dlg->Number()->fontColor, 0x0000FFu);  // 0x00BBGGRR
    repaint();
    const QImage& img = dlg->clientImage();
    EXPECT_TRUE(isColor(img.pixel(swatch), Qt::red));
    // The four probes bound the swatch: red reaches at least x from right − 200 to right − 161 and
    // y from 110 to 134, and it stops at x = right − 160 and at y = 135.
    EXPECT_TRUE(isColor(img.pixel(right - 200, 110), Qt::red));
    EXPECT_TRUE(isColor(img.pixel(right - 161, 134), Qt::red));
    EXPECT_FALSE(isColor(img.pixel(right - 160, 134), Qt::red));
    EXPECT_FALSE(isColor(img.pixel(right - 200, 135), Qt::red));
    const lk::Rect r = dlg->NumberRect();
    // inkBounds collects the red pixels inside the number's rectangle using a looser isColor
    // match. A non-empty result shows the number itself was redrawn in the new colour.
    const QRect redInk = inkBounds(img, r.toQRect(), [](QRgb c) { return isColor(c, Qt::red, 40); });
    EXPECT_FALSE(redInk.isEmpty());
}

using ExitTest = MainWindowTest;

TEST_F(ExitTest, EscapeAndCloseAskBeforeEnding) {
    // The helper clears the recorded messages, queues exactly one answer and runs the action. It
    // then requires one Yes/No question with the fixed text and caption, shown with an owner
    // window.
    const auto ask = [&](const std::function<void()>& act, lk::MessageAnswer answer) {
        dialogs.messages.clear();
        dialogs.answers = {answer};
        act();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("您确定要退出吗 ?"));
        EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("larkspan"));
        EXPECT_EQ(dialogs.messages[0].buttons, lk::MessageButtons::YesNo);
        EXPECT_TRUE(dialogs.messages[0].hadOwner);
    };
    ask([&] { QTest::keyClick(dlg.get(), Qt::Key_Escape); }, lk::MessageAnswer::No);
    EXPECT_FALSE(dlg->ended());
    // Answering No to Escape and to close keeps the window open and leaves the size list at 50.
    // Only Yes ends it, and the result is kIdCancel.
    ask([&] { dlg->close(); }, lk::MessageAnswer::No);
    EXPECT_FALSE(dlg->ended());
    EXPECT_EQ(dlg->controlText(1005), QStringLiteral("50"));
    ask([&] { dlg->close(); }, lk::MessageAnswer::Yes);
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(dlg->result(), lk::kIdCancel);
}

TEST_F(ExitTest, EnterOutsideAPushButtonAsksTheExitQuestionEnterOnAButtonClicksIt) {
    // The window is shown so that key clicks reach the focused child controls.
    dlg->show();
    // Return on a push button clicks it. Here that opens the colour chooser, which has no queued
    // colour, so no exit question is asked.
    QTest::keyClick(dlg->control(1001), Qt::Key_Return);  // the colour button: its dialog is asked
    EXPECT_FALSE(dlg->ended());
    EXPECT_TRUE(dialogs.messages.empty());

    // A list and a radio button with the focus: Enter reaches the default
    // command, which asks as Escape does; No keeps everything as it was.
    for (int id : {1005, 1006, 1016}) {
        dialogs.messages.clear();
        dialogs.answers = {lk::MessageAnswer::No};
        QTest::keyClick(dlg->control(id), Qt::Key_Return);
        ASSERT_EQ(dialogs.messages.size(), 1u) << id;
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("您确定要退出吗 ?"));
        EXPECT_EQ(dialogs.messages[0].buttons, lk::MessageButtons::YesNo);
        EXPECT_TRUE(dialogs.messages[0].hadOwner);
        EXPECT_FALSE(dlg->ended()) << id;
    }
    EXPECT_EQ(dlg->controlText(1005), QStringLiteral("50"));
    EXPECT_TRUE(dlg->isChecked(1016));

    dialogs.answers = {lk::MessageAnswer::Yes};
    // The keypad Enter, with KeypadModifier, takes the same path as Return; with Yes queued it
    // ends the window.
    QTest::keyClick(dlg->control(1005), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dlg->ended());
}

TEST_F(ExitTest, EscapeAnsweredYesThroughTheWindowMenuCloseToo) {
    dialogs.answers = {lk::MessageAnswer::Yes};
    // Close from the window menu asks the same single question; with Yes queued it ends the
    // window.
    dlg->runMenuCommand(lk::syscmd::kClose);
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
