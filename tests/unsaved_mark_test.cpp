// A changed mark is not dropped without a word: quitting, opening another
// mark and starting a new one ask "唛头已修改，是否保存？" (保存 / 不保存 /
// 取消). An unchanged mark, and the start with nothing touched, keep the
// exit question as it always was.

#include "label_paper.h"
#include "mark_file.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kSaveQuestion = QStringLiteral("唛头已修改，是否保存？");
const QString kExitQuestion = QStringLiteral("您确定要退出吗 ?");

class UnsavedMarkTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    // A blank label with a text added: a mark that has never been saved.
    void changedNewMark() {
        dlg->NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
        dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO {PO}"));
        ASSERT_TRUE(dlg->IsMarkModified());
    }
    // What was asked, in order.
    QStringList asked() const {
        QStringList texts;
        for (const ScriptedDialogs::Message& m : dialogs.messages) texts << m.text;
        return texts;
    }
    QTemporaryDir dir;
};

TEST_F(UnsavedMarkTest, NothingChangedKeepsTheExitQuestion) {
    // The start with nothing touched, the program's first use with a design,
    // a blank label just started, and a mark just saved: no save question.
    const auto exitAsksOnly = [&](const char* what) {
        SCOPED_TRACE(what);
        repaint();  // what a paint takes from the controls is no change
        EXPECT_FALSE(dlg->IsMarkModified());
        dialogs.messages.clear();
        dialogs.answers = {lk::MessageAnswer::No};
        dlg->close();
        EXPECT_EQ(asked(), QStringList{kExitQuestion});
        EXPECT_FALSE(dlg->ended());
    };
    exitAsksOnly("the start");
    // Settings of the run without a label to print: nothing to save either.
    pick(*dlg, ctl::kRangeTo, QStringLiteral("20"));
    exitAsksOnly("a range without a label");
    // The program's first use: a design imported, the number alone placed on
    // it and its run set, no mark file or packing list.
    QImage design(210, 297, QImage::Format_RGB32);
    design.fill(Qt::white);
    dlg->m_image.attach(design);
    dlg->PlaceNumber(20, 30);
    pick(*dlg, ctl::kRangeTo, QStringLiteral("25"));
    exitAsksOnly("a design with the number alone");
    // An element added makes it a mark of its own.
    dlg->AddTextElement();
    EXPECT_TRUE(dlg->IsMarkModified());
    dlg->NewBlankMark(*paperFromText(QStringLiteral("A6")));
    exitAsksOnly("a new blank label");
    dlg->AddTextElement();
    ASSERT_TRUE(dlg->SaveMarkFile(dir.filePath(QStringLiteral("A.larkspan"))));
    exitAsksOnly("a saved mark");
    // Changed and changed back is unchanged.
    const QString last = dlg->controlText(ctl::kRangeTo);
    pick(*dlg, ctl::kRangeTo, QStringLiteral("30"));
    EXPECT_TRUE(dlg->IsMarkModified());
    pick(*dlg, ctl::kRangeTo, last);
    exitAsksOnly("a range changed back");
}

// Each answer on quitting: 取消 stays, 不保存 ends with nothing written,
// 保存 asks for a name (cancelling that stays) and ends once saved; an
// opened mark is saved to its own file without a dialog.
TEST_F(UnsavedMarkTest, QuittingAChangedMarkAsksToSave) {
    struct Case {
        const char* what;
        std::vector<lk::MessageAnswer> answers;
        QString saveAs;  // the name typed into the save dialog; null: cancelled
        bool ends;
        bool written;
    };
    const QString file = dir.filePath(QStringLiteral("PO1.larkspan"));
    const Case cases[] = {
        {"取消", {lk::MessageAnswer::Cancel}, QString(), false, false},
        {"保存, its dialog cancelled", {lk::MessageAnswer::Save}, QString(), false, false},
        {"不保存", {lk::MessageAnswer::Discard}, QString(), true, false},
        {"保存", {lk::MessageAnswer::Save}, file, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        dlg = std::make_unique<CLarkspanDlg>();
        dlg->create();
        changedNewMark();
        dialogs.messages.clear();
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        dialogs.saveFiles = {c.saveAs};
        dialogs.saveFilters.clear();
        dlg->close();
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages[0].text, kSaveQuestion);
        EXPECT_EQ(dialogs.messages[0].buttons, lk::MessageButtons::SaveDiscardCancel);
        EXPECT_TRUE(dialogs.messages[0].hadOwner);
        EXPECT_EQ(dialogs.messages.size(), 1u) << "no second question";
        EXPECT_EQ(dialogs.saveFilters.size(), c.answers[0] == lk::MessageAnswer::Save ? 1u : 0u);
        EXPECT_EQ(dlg->ended(), c.ends);
        EXPECT_EQ(QFile::exists(file), c.written);
        if (c.written) {
            const MarkReadResult read = readMarkFile(file);
            ASSERT_TRUE(read.ok()) << read.error.toStdString();
            EXPECT_EQ(countOf(read.mark.elements, ElementKind::Text), 1);
        }
    }

    // An opened mark, changed: 保存 writes its own file, no dialog.
    dlg = std::make_unique<CLarkspanDlg>();
    dlg->create();
    ASSERT_TRUE(dlg->OpenMarkFile(file));
    EXPECT_FALSE(dlg->IsMarkModified());
    dlg->AddTextElement();
    dialogs.messages.clear();
    dialogs.saveFilters.clear();
    dialogs.answers = {lk::MessageAnswer::Save};
    dlg->close();
    EXPECT_TRUE(dlg->ended());
    EXPECT_TRUE(dialogs.saveFilters.empty());
    EXPECT_EQ(asked(), QStringList{kSaveQuestion});
    EXPECT_EQ(countOf(readMarkFile(file).mark.elements, ElementKind::Text), 2);
}

// Opening another mark and starting a new one ask first; 取消 leaves the
// changed mark as it is and shows no file or paper dialog.
TEST_F(UnsavedMarkTest, OpeningOrStartingAnotherMarkAsksFirst) {
    changedNewMark();
    const Mark before = dlg->DocumentState();

    dialogs.answers = {lk::MessageAnswer::Cancel};
    dlg->OpenMark();
    EXPECT_TRUE(dialogs.fileFilters.empty()) << "the open dialog appeared";
    dialogs.answers = {lk::MessageAnswer::Cancel};
    dlg->OnBnClickedNewBlankMark();
    EXPECT_EQ(asked(), (QStringList{kSaveQuestion, kSaveQuestion}));
    EXPECT_TRUE(dlg->DocumentState() == before);

    // 不保存 goes on to the open dialog.
    dialogs.answers = {lk::MessageAnswer::Discard};
    dlg->OpenMark();
    EXPECT_EQ(dialogs.fileFilters.size(), 1u);
}

}  // namespace
