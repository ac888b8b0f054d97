// Preview mode: entering and leaving it, what it locks, and stepping the
// shown number through the range.

#include "settings.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

class PreviewModeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QImage design(210, 297, QImage::Format_RGB32);
        design.fill(Qt::white);
        dlg->m_image.attach(design);
    }
    void pickRange(int first, int last) {
        dlg->setListSelection(1014, last - 1);
        dlg->setListSelection(1006, first - 1);
        dlg->m_numberText = dlg->controlText(1006);
    }
    // Clicks a button as a person would: a disabled button does nothing.
    void click(int id) { dlg->button(id)->click(); }
    QImage previewArea() const { return dlg->clientImage().copy(0, 0, 470, 665); }
};

// Locked while preview mode is on, unlocked while it is off.
constexpr int kLocked[] = {1000, 1001, 1018, 1004, 1005, 1006, 1014, 1020};
constexpr int kStepping[] = {1003, 1015};
constexpr int kUntouched[] = {1026, 1016, 1017, 1023, 1024};

TEST_F(PreviewModeTest, EnteringLocksTheSettingsAndLeavingUnlocksThem) {
    // Controls preview mode leaves alone keep whatever state they have.
    dlg->enableControl(1026, false);
    dlg->enableControl(1024, false);
    const auto untouchedState = [&] {
        std::vector<bool> s;
        for (int id : kUntouched) s.push_back(dlg->isControlEnabled(id));
        return s;
    };
    const std::vector<bool> before = untouchedState();

    click(1002);
    EXPECT_EQ(dlg->controlText(1002), QStringLiteral("取消预览"));
    for (int id : kLocked) EXPECT_FALSE(dlg->isControlEnabled(id)) << id;
    for (int id : kStepping) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
    EXPECT_EQ(untouchedState(), before);
    EXPECT_EQ(dlg->m_previewNumber, 1);
    EXPECT_FALSE(dlg->paintPending());  // the first number is already shown

    // The number can still be dragged while the mode is on.
    repaint();
    const lk::Rect r = dlg->NumberRect();
    const QPoint grab(r.left + 2, r.top + 2);
    lk::WindowMessage m;
    m.id = lk::msg::kLeftButtonDown;
    m.wParam = lk::kLeftButtonFlag;
    m.point = grab;
    dlg->sendMessage(m);
    m.id = lk::msg::kMouseMove;
    m.point = grab - QPoint(40, 30);
    dlg->sendMessage(m);
    m.id = lk::msg::kLeftButtonUp;
    m.wParam = 0;
    dlg->sendMessage(m);
    EXPECT_EQ(dlg->NumberRect().left, r.left - 40);
    EXPECT_EQ(dlg->NumberRect().top, r.top - 30);

    click(1002);
    EXPECT_EQ(dlg->controlText(1002), QStringLiteral("预览"));
    for (int id : kLocked) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
    for (int id : kStepping) EXPECT_FALSE(dlg->isControlEnabled(id)) << id;
    EXPECT_EQ(untouchedState(), before);
    EXPECT_TRUE(dlg->paintPending());
}

TEST_F(PreviewModeTest, WithoutAPictureNothingHappens) {
    dlg->m_image.destroy();
    dlg->m_previewNumber = 42;
    click(1002);
    EXPECT_EQ(dlg->controlText(1002), QStringLiteral("预览"));
    EXPECT_EQ(dlg->m_previewNumber, 42);
    for (int id : kLocked) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
    for (int id : kStepping) EXPECT_FALSE(dlg->isControlEnabled(id)) << id;
    EXPECT_FALSE(dlg->paintPending());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PreviewModeTest, SteppingStaysWithinTheRange) {
    pickRange(1, 10);
    click(1002);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1"));
    for (int n = 2; n <= 10; ++n) {
        click(1003);
        EXPECT_EQ(dlg->m_numberText, QString::number(n));
        EXPECT_EQ(dlg->m_previewNumber, n);
        EXPECT_TRUE(dlg->paintPending());
        repaint();
    }
    click(1003);  // already at the last number: unchanged, but repainted
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("10"));
    EXPECT_TRUE(dlg->paintPending());
    repaint();
    for (int n = 9; n >= 1; --n) {
        click(1015);
        EXPECT_EQ(dlg->m_numberText, QString::number(n));
    }
    click(1015);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1"));
    EXPECT_EQ(dlg->m_previewNumber, 1);
    EXPECT_TRUE(dlg->paintPending());
}

TEST_F(PreviewModeTest, ARangeEndingBelowItsStartDoesNotStep) {
    // The last-number list can be set below the first one.
    pickRange(5, 3);
    click(1002);
    EXPECT_EQ(dlg->m_previewNumber, 5);
    click(1003);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("5"));
    click(1015);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("5"));
    EXPECT_EQ(dlg->m_previewNumber, 5);
}

TEST_F(PreviewModeTest, PreviousPageNeedsTheNumberInsideTheRange) {
    // A number above the last one (stepped there before the range changed)
    // does not step down.
    pickRange(2, 10);
    click(1002);
    dlg->m_previewNumber = 12;
    dlg->m_numberText = QStringLiteral("12");
    click(1015);
    EXPECT_EQ(dlg->m_previewNumber, 12);
    dlg->m_previewNumber = 10;
    click(1015);
    EXPECT_EQ(dlg->m_previewNumber, 9);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("9"));
}

TEST_F(PreviewModeTest, LeavingShowsTheFirstNumberAgain) {
    pickRange(1, 10);
    repaint();
    const QImage atFirst = previewArea();
    click(1002);
    for (int i = 0; i < 6; ++i) click(1003);
    repaint();
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("7"));
    EXPECT_NE(previewArea(), atFirst);

    click(1002);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1"));
    repaint();
    EXPECT_EQ(previewArea(), atFirst);

    // Entering again starts from the first number, not from 7.
    click(1002);
    click(1003);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("2"));
}

}  // namespace

namespace {

// Below the preview buttons, preview mode tells where the number shown
// stands in the range and when the last one is reached; the preview area
// itself is drawn as without it.
TEST_F(PreviewModeTest, TheCounterShowsThePlaceInTheRangeAndTheEnd) {
    QWidget* counter = dlg->control(ctl::kPreviewPosition);
    ASSERT_NE(counter, nullptr);
    pickRange(1, 20);
    repaint();
    const QImage before = previewArea();
    EXPECT_TRUE(counter->isHidden());

    click(1002);
    EXPECT_FALSE(counter->isHidden());
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 1 / 20 个"));
    repaint();
    EXPECT_EQ(previewArea(), before);
    // Clear of the preview area and of every button.
    EXPECT_GE(counter->geometry().top(), 666);
    for (const std::string& overlap : layoutOverlaps(*dlg)) ADD_FAILURE() << overlap;

    click(1003);
    click(1003);
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 3 / 20 个"));
    for (int n = 4; n <= 20; ++n) click(1003);
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 20 / 20 个，已到最后一个"));
    click(1003);  // nothing further: the counter still says so
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 20 / 20 个，已到最后一个"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("20"));
    click(1015);
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 19 / 20 个"));

    click(1002);
    EXPECT_TRUE(counter->isHidden());
}

TEST_F(PreviewModeTest, ARangeOfOneNumberIsAtItsEndAtOnce) {
    pickRange(7, 7);
    click(1002);
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 1 / 1 个，已到最后一个"));
}

// The carton field: shown in preview mode only, clear of every control; a
// carton typed there and Enter show that carton with its place in the run,
// and 下一页 goes on from it. A number the run does not print, or no number,
// is said and the carton shown stays.
TEST_F(PreviewModeTest, EnterInTheCartonFieldShowsThatCarton) {
    auto* field = qobject_cast<QLineEdit*>(dlg->control(ctl::kJumpToCarton));
    ASSERT_NE(field, nullptr);
    pickRange(1, 120);
    EXPECT_TRUE(field->isHidden());
    dlg->show();
    click(1002);
    EXPECT_FALSE(field->isHidden());
    // The counter takes the place of the line saying what 打印 prints.
    EXPECT_TRUE(dlg->control(ctl::kPrintStatus)->isHidden());
    for (const std::string& overlap : layoutOverlaps(*dlg)) ADD_FAILURE() << overlap;

    struct Case {
        const char* typed;
        int shown;            // the carton shown afterwards
        const char* message;  // what is said, or nothing
    };
    const Case cases[] = {
        {"81", 81, nullptr},
        {" 7 ", 7, nullptr},
        {"８１", 81, nullptr},  // full-width digits, as an input method types them
        {"121", 81, "箱号 121 不在打印范围 1–120 内"},
        {"0", 81, "箱号 0 不在打印范围 1–120 内"},
        {"8a", 81, "“8a”不是箱号：请输入箱号的数字，如 81"},
        {"", 81, "请输入要显示的箱号，如 81"},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        dialogs.messages.clear();
        field->setFocus();
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(dlg->m_previewNumber, c.shown);
        EXPECT_EQ(dlg->m_numberText, QString::number(c.shown));
        if (c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
            EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 %1 / 120 个").arg(c.shown));
        }
        EXPECT_FALSE(dlg->ended());
    }
    click(1003);
    EXPECT_EQ(dlg->m_previewNumber, 82);
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 82 / 120 个"));
    click(1002);
    EXPECT_TRUE(field->isHidden());
    EXPECT_FALSE(dlg->control(ctl::kPrintStatus)->isHidden());
}

// With a packing list the run is its cartons: one in the range but not in
// the list is said, one in the list is shown at its place among them.
TEST_F(PreviewModeTest, WithAPackingListTheFieldTakesTheListsCartons) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    writeTestFile(list, "箱号,PO\n1-3,A\n7-9,B\n");
    ASSERT_EQ(dlg->LoadPackingList(list), QString());
    click(1002);
    EXPECT_EQ(dlg->ShowCartonInPreview(5), QStringLiteral("箱号 5 不在本次打印的箱号中（装箱单在打印范围内的箱号为 1–9）"));
    EXPECT_EQ(dlg->m_previewNumber, 1);
    EXPECT_EQ(dlg->ShowCartonInPreview(8), QString());
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 5 / 6 个"));
}

}  // namespace
