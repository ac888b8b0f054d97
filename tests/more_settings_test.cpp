// "更多设置": the dialog's controls, keys and tab order, what OK and Cancel
// do to the window, and the formatted number in the preview and in preview
// mode.

#include "font_description.h"
#include "more_settings_dlg.h"
#include "number_font.h"
#include "settings.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

class MoreSettingsTest : public MainWindowTest {
protected:
    // Sets the dialog's fields and confirms it.
    void confirm(const CartonNumberFormat& f, double dx = 0, double dy = 0, bool remember = false) {
        inMoreSettings([&](CMoreSettingsDlg& d) {
            d.setControlText(more::kPrefix, f.prefix);
            d.setControlValue(more::kMinDigits, f.minDigits);
            d.setControlText(more::kSuffix, f.suffix);
            d.setChecked(more::kWithTotal, f.withTotal);
            d.setControlValue(more::kTotal, f.total);
            d.setControlValue(more::kOffsetX, dx);
            d.setControlValue(more::kOffsetY, dy);
            d.setChecked(more::kRemember, remember);
            d.button(lk::kIdOk)->click();
        });
    }
    QImage previewArea() const { return dlg->clientImage().copy(0, 0, 470, 665); }
};

// The control of the dialog that holds the focus (a spin box holds it in its
// own line edit), or 0.
int focusedControl(const CMoreSettingsDlg& d) {
    QWidget* f = QApplication::focusWidget();
    for (int id : {more::kPrefix, more::kMinDigits, more::kSuffix, more::kWithTotal, more::kTotal, more::kOffsetX,
                   more::kOffsetY, more::kRemember, lk::kIdOk, lk::kIdCancel})
        if (f && (d.control(id) == f || d.control(id)->isAncestorOf(f))) return id;
    return 0;
}

TEST_F(MoreSettingsTest, TheButtonSitsBetweenTheGroupsAfterTheLastNumberInTabOrder) {
    ASSERT_NE(dlg->button(ctl::kMoreSettings), nullptr);
    EXPECT_EQ(dlg->controlText(ctl::kMoreSettings), QStringLiteral("更多设置"));
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kMoreSettings));
    EXPECT_EQ(dlg->button(ctl::kMoreSettings)->geometry(), dlg->unitsToPixels(345, 203, 50, 14));
    EXPECT_EQ(dlg->control(ctl::kRangeTo)->nextInFocusChain(), dlg->control(ctl::kMoreSettings));
    // Clear of both group boxes: "设置" ends at 193 units, "打印" starts at 226.
    const QRect settingsGroup = dlg->unitsToPixels(279, 49, 125, 144);
    const QRect printGroup = dlg->unitsToPixels(279, 226, 125, 43);
    EXPECT_GT(dlg->button(ctl::kMoreSettings)->geometry().top(), settingsGroup.bottom());
    EXPECT_LT(dlg->button(ctl::kMoreSettings)->geometry().bottom(), printGroup.top());
}

TEST_F(MoreSettingsTest, TheDialogShowsItsDefaultsAndTabsThroughItsFieldsInOrder) {
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("更多设置"));
        EXPECT_EQ(d.controlText(more::kPrefix), QString());
        EXPECT_EQ(d.controlValue(more::kMinDigits), 1);
        EXPECT_EQ(d.controlText(more::kSuffix), QString());
        EXPECT_FALSE(d.isChecked(more::kWithTotal));
        EXPECT_EQ(d.controlValue(more::kTotal), 0);
        EXPECT_EQ(d.controlText(more::kOffsetX), QStringLiteral("0.0"));
        EXPECT_EQ(d.controlText(more::kOffsetY), QStringLiteral("0.0"));
        EXPECT_FALSE(d.isChecked(more::kRemember));
        EXPECT_EQ(d.controlText(more::kWithTotal), QStringLiteral("加上总箱数（如 1/250）"));
        EXPECT_EQ(d.controlText(more::kRemember), QStringLiteral("记住设置，下次启动时恢复"));
        EXPECT_EQ(d.controlText(lk::kIdOk), QStringLiteral("确定"));
        EXPECT_EQ(d.controlText(lk::kIdCancel), QStringLiteral("取消"));

        // The limits of each field.
        d.setControlText(more::kPrefix, QString(20, u'x'));
        EXPECT_EQ(d.controlText(more::kPrefix).size(), 16);
        struct Limit { int id; double low, high, step; };
        for (const Limit& l : {Limit{more::kMinDigits, 1, 6, 1}, Limit{more::kTotal, 0, 99999, 1},
                               Limit{more::kOffsetX, -20, 20, 0.1}, Limit{more::kOffsetY, -20, 20, 0.1}}) {
            d.setControlValue(l.id, 1e9);
            EXPECT_DOUBLE_EQ(d.controlValue(l.id), l.high) << l.id;
            d.setControlValue(l.id, -1e9);
            EXPECT_DOUBLE_EQ(d.controlValue(l.id), l.low) << l.id;
            QTest::keyClick(d.control(l.id), Qt::Key_Up);
            EXPECT_NEAR(d.controlValue(l.id), l.low + l.step, 1e-9) << l.id;
        }

        // The focus starts on the prefix; Tab visits the fields in the
        // table's order and comes back round.
        EXPECT_EQ(focusedControl(d), more::kPrefix);
        std::vector<int> order;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.push_back(focusedControl(d));
        }
        EXPECT_EQ(order, (std::vector<int>{more::kMinDigits, more::kSuffix, more::kWithTotal, more::kTotal,
                                           more::kOffsetX, more::kOffsetY, more::kRemember, lk::kIdOk, lk::kIdCancel,
                                           more::kPrefix}));
        d.endDialog(lk::kIdCancel);
    });
}

TEST_F(MoreSettingsTest, CancelAndEscapeChangeNothingReturnConfirms) {
    repaint();
    const QImage before = previewArea();
    const auto typeAll = [](CMoreSettingsDlg& d) {
        d.setControlText(more::kPrefix, QStringLiteral("C/NO. "));
        d.setControlValue(more::kMinDigits, 3);
        d.setChecked(more::kWithTotal, true);
        d.setControlValue(more::kOffsetX, 4.5);
        d.setChecked(more::kRemember, true);
    };
    inMoreSettings([&](CMoreSettingsDlg& d) {
        typeAll(d);
        d.button(lk::kIdCancel)->click();
    });
    inMoreSettings([&](CMoreSettingsDlg& d) {
        typeAll(d);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg->m_mark.numberFormat, CartonNumberFormat{});
    EXPECT_EQ(dlg->m_mark.offsetXmm, 0);
    EXPECT_FALSE(dlg->m_rememberSettings);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1"));
    EXPECT_FALSE(dlg->paintPending());
    EXPECT_EQ(previewArea(), before);

    // OK with every field as it was: the preview stays as it is.
    inMoreSettings([&](CMoreSettingsDlg&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
    repaint();
    EXPECT_EQ(previewArea(), before);

    // Return in a field confirms what was typed.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        typeAll(d);
        QTest::keyClick(d.control(more::kOffsetX), Qt::Key_Return);
    });
    EXPECT_EQ(dlg->m_mark.numberFormat, (CartonNumberFormat{QStringLiteral("C/NO. "), 3, QString(), true, 0}));
    EXPECT_EQ(dlg->m_mark.offsetXmm, 4.5);
    EXPECT_TRUE(dlg->m_rememberSettings);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("C/NO. 001/10"));
    EXPECT_TRUE(dlg->paintPending());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MoreSettingsTest, TheCalibrationLeavesThePreviewWhereItIs) {
    repaint();
    const QImage before = previewArea();
    const lk::Rect rect = dlg->NumberRect();
    confirm({}, 5, -3.5);
    EXPECT_EQ(dlg->m_mark.offsetXmm, 5);
    EXPECT_EQ(dlg->m_mark.offsetYmm, -3.5);
    repaint();
    EXPECT_EQ(dlg->NumberRect(), rect);
    EXPECT_EQ(previewArea(), before);
    // The dialog shows them again as they were confirmed.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_EQ(d.controlText(more::kOffsetX), QStringLiteral("5.0"));
        EXPECT_EQ(d.controlText(more::kOffsetY), QStringLiteral("-3.5"));
        d.endDialog(lk::kIdCancel);
    });
}

TEST_F(MoreSettingsTest, APrefixOrSuffixThatCannotBePrintedIsRefusedAndTheDialogStaysOpen) {
    struct Case { int field; QString text; const char* name; };
    const Case cases[] = {
        {more::kPrefix, QStringLiteral("C/NO.\t"), "前缀"},
        {more::kSuffix, QStringLiteral("箱\n"), "后缀"},
        {more::kSuffix, QString(QChar(0x2028)), "后缀"},
        {more::kPrefix, QString(QChar(0x1b)), "前缀"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        inMoreSettings([&](CMoreSettingsDlg& d) {
            d.setControlText(more::kPrefix, QStringLiteral("No."));
            d.setControlText(c.field, c.text);
            d.button(lk::kIdOk)->click();
            EXPECT_FALSE(d.ended());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.name)));
            EXPECT_TRUE(dialogs.messages[0].hadOwner);
            EXPECT_EQ(focusedControl(d), c.field);
            // Mended, it is taken.
            d.setControlText(c.field, QStringLiteral("#"));
            d.button(lk::kIdOk)->click();
            EXPECT_TRUE(d.ended());
        });
        EXPECT_TRUE(isPrintableNumberAffix(dlg->m_mark.numberFormat.prefix));
        EXPECT_TRUE(isPrintableNumberAffix(dlg->m_mark.numberFormat.suffix));
    }
}

TEST_F(MoreSettingsTest, APrefixWidensTheNumberRectangleWhichIsDraggedByItsWholeText) {
    repaint();
    const lk::Rect plain = dlg->NumberRect();
    const QRect plainInk = inkBounds(dlg->clientImage(), QRect(0, 0, 470, 665), isDark);

    confirm({QStringLiteral("C/NO. "), 3, QString(), false, 0});
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("C/NO. 001"));
    repaint();
    const lk::Rect wide = dlg->NumberRect();
    EXPECT_EQ(wide.left, plain.left);
    EXPECT_EQ(wide.top, plain.top);
    EXPECT_EQ(wide.height(), plain.height());
    const QSize extent = lk::textExtent(numberFont(dlg->Number()->fontFace, dlg->Number()->size, 0), QStringLiteral("C/NO. 001"));
    EXPECT_EQ(wide.width(), extent.width());
    EXPECT_GT(wide.width(), 3 * plain.width());

    // The ink starts at the same place and runs on to the right, inside the
    // rectangle (cut at the preview's right edge).
    const QRect ink = inkBounds(dlg->clientImage(), QRect(0, 0, 470, 665), isDark);
    EXPECT_NEAR(ink.left(), plainInk.left(), 3);
    EXPECT_GT(ink.right(), plainInk.right() + 100);
    EXPECT_TRUE(wide.toQRect().contains(ink));

    // A press on the prefix, far left of where the bare number ended, drags it.
    lk::WindowMessage m;
    m.id = lk::msg::kLeftButtonDown;
    m.wParam = lk::kLeftButtonFlag;
    m.point = QPoint(wide.left + 3, wide.top + 5);
    dlg->sendMessage(m);
    ASSERT_TRUE(dlg->m_dragging);
    m.id = lk::msg::kMouseMove;
    m.point = QPoint(3, 105);
    dlg->sendMessage(m);
    m.id = lk::msg::kLeftButtonUp;
    dlg->sendMessage(m);
    EXPECT_EQ(dlg->NumberRect().left, 0);
    EXPECT_EQ(dlg->NumberRect().top, 100);
    const QRect moved = inkBounds(dlg->clientImage(), QRect(0, 0, 470, 665), isDark);
    // Nothing of it is cut any more.
    EXPECT_GE(moved.width(), ink.width());
    EXPECT_LT(moved.left(), 5);
}

TEST_F(MoreSettingsTest, ATotalFromTheRangeFollowsTheLastNumber) {
    confirm({QString(), 1, QString(), true, 0});
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1/10"));
    repaint();
    pick(*dlg, ctl::kRangeTo, QStringLiteral("250"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1/250"));
    EXPECT_TRUE(dlg->paintPending());
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("12"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("12/250"));

    // A total of its own does not follow the range.
    confirm({QString(), 3, QString(), true, 1200});
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("012/1200"));
    repaint();
    pick(*dlg, ctl::kRangeTo, QStringLiteral("300"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("012/1200"));
    EXPECT_FALSE(dlg->paintPending());
}

TEST_F(MoreSettingsTest, PreviewModeStepsThroughFormattedNumbersAndLocksTheButton) {
    QImage design(210, 297, QImage::Format_RGB32);
    design.fill(Qt::white);
    dlg->m_image.attach(design);
    confirm({QStringLiteral("C/NO. "), 3, QStringLiteral(" 箱"), true, 0});
    pick(*dlg, ctl::kRangeTo, QStringLiteral("3"));

    dlg->button(ctl::kPreview)->click();
    EXPECT_FALSE(dlg->isControlEnabled(ctl::kMoreSettings));
    std::vector<QString> shown{dlg->m_numberText};
    for (int i = 0; i < 3; ++i) {
        dlg->button(ctl::kNextPage)->click();
        shown.push_back(dlg->m_numberText);
    }
    dlg->button(ctl::kPreviousPage)->click();
    shown.push_back(dlg->m_numberText);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("C/NO. 001/3 箱"), QStringLiteral("C/NO. 002/3 箱"),
                                           QStringLiteral("C/NO. 003/3 箱"), QStringLiteral("C/NO. 003/3 箱"),
                                           QStringLiteral("C/NO. 002/3 箱")}));
    dlg->button(ctl::kPreview)->click();
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kMoreSettings));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("C/NO. 001/3 箱"));
}

}  // namespace

namespace {

// A format that makes the number reach past the preview's right edge moves
// it in when the dialog is confirmed, as far as a drag would hold it; the
// whole text then shows.
TEST_F(MoreSettingsTest, ANumberTheNewFormatWidensPastTheEdgeMovesIn) {
    repaint();
    const lk::Rect start = dlg->NumberRect();
    confirm({QStringLiteral("C/NO. "), 3, QString(), true, 0});
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("C/NO. 001/10"));
    repaint();
    const lk::Rect moved = dlg->NumberRect();
    const QSize extent = lk::textExtent(numberFont(dlg->Number()->fontFace, dlg->Number()->size, 0), dlg->m_numberText);
    ASSERT_GT(start.left + extent.width(), 470) << "the format does not reach the edge at the start place";
    EXPECT_EQ(moved.right, 470);
    EXPECT_EQ(moved.width(), extent.width());
    EXPECT_EQ(moved.top, start.top);
    // The same place a drag towards the edge ends at.
    const lk::Rect dragged = dlg->NumberRectInPreview(start.left + 1000, start.top);
    EXPECT_EQ(moved.left, dragged.left);
    const QRect ink = inkBounds(dlg->clientImage(), QRect(0, 0, 470, 665), isDark);
    // Inside the preview and uncut: the ink spans nearly the whole text.
    EXPECT_TRUE(moved.toQRect().contains(ink));
    EXPECT_GT(ink.width(), extent.width() - 12);

    // Turned, the number runs downwards: near the bottom it moves up.
    dlg->setListText(ctl::kDirection, kDirectionTurned);
    dlg->sendCommand(ctl::kDirection, lk::notify::kSelectionChanged);
    repaint();
    dlg->PlaceNumber(100, 600);
    confirm({QStringLiteral("C/NO. "), 3, QStringLiteral(" CTN"), true, 0});
    EXPECT_EQ(dlg->NumberRect().bottom, 665);
    EXPECT_EQ(dlg->NumberRect().left, 100);

    // A format that fits leaves the number where it is.
    dlg->PlaceNumber(20, 30);
    confirm({QString(), 1, QString(), false, 0});
    EXPECT_EQ(dlg->NumberRect().left, 20);
    EXPECT_EQ(dlg->NumberRect().top, 30);
}

}  // namespace

namespace {

// The label stock and the reprint in "更多设置": what each setting makes of
// the job, what the radio buttons show, and what the dialog shows again.
TEST_F(MoreSettingsTest, TheStockSettingsReachTheJobAndTheRadioButtonsKeepOneAndTwo) {
    // With nothing changed the job is the one the window always made.
    PrintJobRecord job = dlg->LabelJob();
    EXPECT_EQ(job.labelsPerSheet, 1);
    EXPECT_FALSE(job.cutLines || job.keepProportions || job.designOnly);
    EXPECT_TRUE(job.reprint.empty());
    EXPECT_EQ(job.startAt, 1);

    struct Case {
        const char* name;
        int perSheetEntry;  // the list's entry: 0 to 3 for 1, 2, 4, 8
        bool cut, keep, designOnly;
        QString reprint;
        int startAt;
        // The job made, and the radio buttons.
        int perSheet;
        std::vector<int> cartons;
        bool one, two;
    };
    const Case cases[] = {
        {"eight, all on", 3, true, true, true, QStringLiteral("2，5 ~ 7、9"), 3, 8, {2, 5, 6, 7, 9}, false, false},
        {"four", 2, false, true, false, QString(), 4, 4, {}, false, false},
        {"two, as its radio button", 1, true, false, false, QStringLiteral("10 10"), 2, 2, {10, 10}, false, true},
        {"one", 0, false, false, true, QString(), 1, 1, {}, true, false},
        // A list that is refused reaches the job as none; 打印 says why.
        {"a refused list", 2, false, false, false, QStringLiteral("3, 10a"), 1, 4, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inMoreSettings([&](CMoreSettingsDlg& d) {
            d.setListSelection(more::kLabelsPerSheet, c.perSheetEntry);
            d.setChecked(more::kCutLines, c.cut);
            d.setChecked(more::kKeepProportions, c.keep);
            d.setChecked(more::kDesignOnly, c.designOnly);
            d.setControlText(more::kReprint, c.reprint);
            d.setControlValue(more::kStartAt, c.startAt);
            d.button(lk::kIdOk)->click();
        });
        job = dlg->LabelJob();
        EXPECT_EQ(job.labelsPerSheet, c.perSheet);
        EXPECT_EQ(job.cutLines, c.cut);
        EXPECT_EQ(job.keepProportions, c.keep);
        EXPECT_EQ(job.designOnly, c.designOnly);
        EXPECT_EQ(job.reprint, c.cartons);
        EXPECT_EQ(job.startAt, c.startAt);
        EXPECT_EQ(dlg->isChecked(ctl::kOnePerSheet), c.one);
        EXPECT_EQ(dlg->isChecked(ctl::kTwoPerSheet), c.two);
        // Opened again, the dialog shows what was confirmed.
        inMoreSettings([&](CMoreSettingsDlg& d) {
            EXPECT_EQ(d.listSelection(more::kLabelsPerSheet), c.perSheetEntry);
            EXPECT_EQ(d.isChecked(more::kCutLines), c.cut);
            EXPECT_EQ(d.controlText(more::kReprint), c.reprint);
            EXPECT_EQ(d.controlValue(more::kStartAt), c.startAt);
            d.endDialog(lk::kIdCancel);
        });
    }

    // Eight a sheet, then a radio button: the radio button's count.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        d.setListSelection(more::kLabelsPerSheet, 3);
        d.button(lk::kIdOk)->click();
    });
    EXPECT_EQ(dlg->LabelJob().labelsPerSheet, 8);
    dlg->button(ctl::kTwoPerSheet)->click();
    EXPECT_EQ(dlg->LabelJob().labelsPerSheet, 2);
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_EQ(d.listSelection(more::kLabelsPerSheet), 1);
        d.endDialog(lk::kIdCancel);
    });
}

TEST_F(MoreSettingsTest, TheStockControlsShowTheirTextsAndDefaultsClearOfEachOther) {
    inMoreSettings([&](CMoreSettingsDlg& d) {
        for (const std::string& overlap : dialogOverlaps(d)) ADD_FAILURE() << overlap;
        EXPECT_EQ(d.controlText(more::kCutLines), QStringLiteral("打印裁切线"));
        EXPECT_EQ(d.controlText(more::kKeepProportions), QStringLiteral("保持设计比例"));
        EXPECT_EQ(d.controlText(more::kDesignOnly), QStringLiteral("按设计本身大小打印"));
        EXPECT_EQ(d.listCount(more::kLabelsPerSheet), 4);
        EXPECT_EQ(d.listSelection(more::kLabelsPerSheet), 0);
        EXPECT_FALSE(d.isChecked(more::kCutLines) || d.isChecked(more::kKeepProportions) ||
                     d.isChecked(more::kDesignOnly));
        EXPECT_EQ(d.controlText(more::kReprint), QString());
        EXPECT_EQ(d.controlValue(more::kStartAt), 1);
        d.setControlValue(more::kStartAt, 20);
        EXPECT_EQ(d.controlValue(more::kStartAt), 8);
        d.endDialog(lk::kIdCancel);
    });
}

}  // namespace
