// Typing the range: a number typed into the first- or last-number list is
// taken on Return or when the focus leaves, as choosing that entry would be;
// anything else leaves the last value. The typed range reaches preview mode,
// the edge check and the remembered settings.

#include "label_edge.h"
#include "print_job.h"
#include "saved_settings.h"
#include "settings.h"
#include "test_support.h"
#include "typed_number_list.h"

#include <QComboBox>
#include <QLineEdit>
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

TEST(TypedListNumber, OnlyDigitsFromOneToTheLargestAreANumber) {
    struct Case {
        const char* text;
        std::optional<int> number;
    } const cases[] = {
        {"301", 301},     {"999999", 999999}, {"1", 1},          {"007", 7},
        {"0", {}},        {"000000", {}},     {"1000000", {}},   {"1234567", {}},
        {"", {}},         {"12a", {}},        {"abc", {}},       {" 12", {}},
        {"12 ", {}},      {"-5", {}},         {"+5", {}},        {"1e3", {}},
        {"3.5", {}},      {"３０１", {}},  // full-width digits are not typed digits here
    };
    for (const Case& c : cases)
        EXPECT_EQ(lk::typedListNumber(QString::fromUtf8(c.text), 1, 999999), c.number) << c.text;
}

class TypedRangeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Shown and active, so the focus can leave a field.
        dlg->show();
        dlg->activateWindow();
        waitFor([&] { return QApplication::activeWindow() == dlg.get(); }, 2000);
    }
    // Types into the list's field as a person would (the field's own
    // validator sees each key), then presses `end`: Return, or Tab to leave.
    void type(int id, const QString& text, Qt::Key end = Qt::Key_Return) {
        QComboBox* list = dlg->comboBox(id);
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list, text);
        QTest::keyClick(list, end);
        settle();
    }
    // Puts text into the field as pasting would, bypassing the key checks,
    // and presses Return.
    void paste(int id, const QString& text) {
        QComboBox* list = dlg->comboBox(id);
        list->setFocus();
        list->lineEdit()->setText(text);
        QTest::keyClick(list, Qt::Key_Return);
        settle();
    }
    QString first() const { return dlg->controlText(ctl::kRangeFrom); }
    QString last() const { return dlg->controlText(ctl::kRangeTo); }
};

TEST_F(TypedRangeTest, TheListsKeepTheirEntriesAndStartAtOneToTen) {
    for (int id : {ctl::kRangeFrom, ctl::kRangeTo}) {
        EXPECT_EQ(dlg->listCount(id), 1000) << id;
        EXPECT_EQ(dlg->listEntry(id, 999), QStringLiteral("1000")) << id;
        EXPECT_TRUE(dlg->comboBox(id)->isEditable()) << id;
    }
    EXPECT_EQ(first(), QStringLiteral("1"));
    EXPECT_EQ(last(), QStringLiteral("10"));
}

TEST_F(TypedRangeTest, WhatIsTakenAndWhatLeavesTheLastValue) {
    struct Case {
        const char* what;
        int id;
        QString text;
        bool pasted;
        QString wantFirst, wantLast, shown;
    };
    // Each case starts from 1 to 10.
    const Case cases[] = {
        {"a number beyond the entries", ctl::kRangeTo, "5000", false, "1", "5000", "5000"},
        {"an entry's number", ctl::kRangeTo, "301", false, "1", "301", "301"},
        {"the largest", ctl::kRangeTo, "999999", false, "1", "999999", "999999"},
        {"leading zeros", ctl::kRangeTo, "0020", false, "1", "20", "20"},
        {"zero", ctl::kRangeTo, "0", false, "1", "10", "10"},
        {"letters never reach the field", ctl::kRangeTo, "ab", false, "1", "10", "10"},
        {"a seventh digit never reaches the field", ctl::kRangeTo, "1234567", false, "1", "123456", "123456"},
        {"seven digits pasted", ctl::kRangeTo, "1234567", true, "1", "10", "10"},
        {"letters pasted", ctl::kRangeFrom, "12a", true, "1", "10", "1"},
        {"an empty field", ctl::kRangeFrom, "", true, "1", "10", "1"},
        {"a first number above the last is lowered to it", ctl::kRangeFrom, "500", false, "10", "10", "10"},
        {"a first number below the last", ctl::kRangeFrom, "7", false, "7", "10", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg->setListText(ctl::kRangeFrom, QStringLiteral("1"));
        dlg->setListText(ctl::kRangeTo, QStringLiteral("10"));
        dialogs.messages.clear();
        if (c.pasted) paste(c.id, c.text);
        else type(c.id, c.text);
        EXPECT_EQ(first(), c.wantFirst);
        EXPECT_EQ(last(), c.wantLast);
        EXPECT_EQ(dlg->comboBox(c.id)->currentText(), c.shown);
        // Return in the field is not the window's OK: no exit question.
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_FALSE(dlg->ended());
    }
}

TEST_F(TypedRangeTest, LeavingTheFieldTakesItAndTheHandlerRunsAsForAnEntry) {
    dlg->m_mark.numberFormat.withTotal = true;  // "/" and the range's last number
    type(ctl::kRangeTo, QStringLiteral("5000"), Qt::Key_Tab);
    EXPECT_EQ(last(), QStringLiteral("5000"));
    // The handler ran: the total follows the typed last number.
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1/5000"));
    // The wheel steps back into the entries from the typed number.
    QComboBox* list = dlg->comboBox(ctl::kRangeTo);
    QWheelEvent down(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    settle();
    EXPECT_EQ(last(), QStringLiteral("5000"));  // nothing lies beyond the last entry
    QWheelEvent up(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    settle();
    EXPECT_EQ(last(), QStringLiteral("999"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("1/999"));
}

TEST_F(TypedRangeTest, PreviewModeAndTheEdgeCheckFollowTheTypedRange) {
    QImage design(210, 297, QImage::Format_RGB32);
    design.fill(Qt::white);
    dlg->m_image.attach(design);
    type(ctl::kRangeTo, QStringLiteral("100000"));
    type(ctl::kRangeFrom, QStringLiteral("99999"));
    dlg->button(ctl::kPreview)->click();
    EXPECT_EQ(dlg->m_previewNumber, 99999);
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("99999"));
    dlg->button(ctl::kNextPage)->click();
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("100000"));
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 2 / 2 个，已到最后一个"));
    dlg->button(ctl::kPreview)->click();

    // Five digits fit at the right edge, the typed last number's six do not.
    repaint();
    dlg->PlaceNumber(470 - dlg->NumberRect().width(), 300);
    dialogs.printer = [](QPrinter&) { return false; };
    dlg->sendCommand(ctl::kPrint);
    EXPECT_EQ(PrintJob.firstNumber, 99999);
    EXPECT_EQ(PrintJob.lastNumber, 100000);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("箱号 100000 会超出标签边缘，请把箱号移向标签内侧后再打印"));
    EXPECT_EQ(dialogs.printDialogs, 0);
}

TEST_F(TypedRangeTest, ATypedRangeIsRememberedAndComesBack) {
    SavedSettings s;
    s.remember = true;
    s.firstNumber = 4990;
    s.lastNumber = 5000;
    ASSERT_TRUE(writeSavedSettings(s));
    CLarkspanDlg again;
    again.create();
    EXPECT_EQ(again.controlText(ctl::kRangeFrom), QStringLiteral("4990"));
    EXPECT_EQ(again.controlText(ctl::kRangeTo), QStringLiteral("5000"));
    EXPECT_EQ(again.comboBox(ctl::kRangeTo)->currentText(), QStringLiteral("5000"));

    // What the window saves reads back as typed.
    type(ctl::kRangeTo, QStringLiteral("777777"));
    dlg->m_rememberSettings = true;
    ASSERT_TRUE(dlg->SaveSettings());
    SavedSettings read;
    ASSERT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read.lastNumber, 777777);
}

}  // namespace
