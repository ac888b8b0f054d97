// The packing list's columns in the window: 标签内容 and 条码 list them and a
// click puts "{列名}" at the cursor; a text's field without a column is said
// in red and drawn as "{列名}" in the preview while print refuses it; a list
// whose carton column has a name of its own asks "哪一列是箱号？", and the
// choice goes into the mark, its file and larkspan-print's run of it.

#include "barcode_dlg.h"
#include "import_request.h"
#include "label_content_dlg.h"
#include "label_render.h"
#include "mark_file.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

// A list whose carton column is "唛号", a name the program does not know.
const QByteArray kOwnNameCsv = "唛号,PO,STYLE NO\n1-2,PO-A,ST-1\n3,PO-B,ST-2\n";
const QByteArray kUsualCsv = "箱号,PO,STYLE NO\n1-3,PO-A,ST-1\n";

class CartonColumnsTest : public MainWindowInFolderTest {
protected:
    void SetUp() override {
        MainWindowInFolderTest::SetUp();
        takePagePicture(markedPicture(620, 877));
        repaint();
    }
    void TearDown() override {
        ImportRequest.pagePicturePath.clear();
        MainWindowInFolderTest::TearDown();
    }
    QString list(const char* name, const QByteArray& csv) {
        const QString path = cwd.filePath(QString::fromUtf8(name));
        writeTestFile(path, csv);
        return path;
    }
    // A person's click on the entry of a list box.
    static void clickEntry(lk::DialogWindow& d, int id, int row) {
        auto* entries = static_cast<QListWidget*>(d.control(id));
        ASSERT_TRUE(entries->isVisible());
        const QRect at = entries->visualItemRect(entries->item(row));
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, at.center());
    }
    static QStringList entries(const lk::DialogWindow& d, int id) {
        QStringList out;
        for (int i = 0; i < d.listCount(id); ++i) out << d.listEntry(id, i);
        return out;
    }
};

TEST_F(CartonColumnsTest, AClickOnAColumnPutsItsFieldAtTheCursorOfTheTextOrTheBarcodeData) {
    CLabelContentDlg content(*dlg);
    content.create();
    content.show();
    // Without a list the columns are not there, and the dialog says why.
    EXPECT_FALSE(content.control(content::kColumns)->isVisible());
    EXPECT_TRUE(content.control(content::kColumnsEmpty)->isVisible());

    ASSERT_EQ(dlg->LoadPackingList(list("po.csv", kUsualCsv)), QString());
    content.ShowElements();
    EXPECT_FALSE(content.control(content::kColumnsEmpty)->isVisible());
    ASSERT_EQ(entries(content, content::kColumns), (QStringList{QStringLiteral("PO"), QStringLiteral("STYLE NO")}));
    for (const std::string& overlap : dialogOverlaps(content)) ADD_FAILURE() << overlap;

    // With the number selected, a click starts a text of that field.
    dlg->SelectElement(dlg->NumberIndex());
    content.ShowSelection();
    clickEntry(content, content::kColumns, 1);
    const int added = dlg->m_selectedElement;
    ASSERT_NE(dlg->ElementAs<TextElement>(added), nullptr);
    EXPECT_EQ(dlg->ElementAs<TextElement>(added)->text, QStringLiteral("{STYLE NO}"));

    // In a text, at the cursor (over a selection), and the same column again.
    auto* edit = static_cast<QPlainTextEdit*>(content.control(content::kTemplate));
    edit->setPlainText(QStringLiteral("PO: \n款号 X"));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(4);
    edit->setTextCursor(cursor);
    clickEntry(content, content::kColumns, 0);
    cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    clickEntry(content, content::kColumns, 1);
    clickEntry(content, content::kColumns, 1);
    EXPECT_EQ(dlg->ElementAs<TextElement>(added)->text, QStringLiteral("PO: {PO}\n款号 {STYLE NO}{STYLE NO}"));
    // From the keyboard: an entry made current and Return.
    auto* columns = static_cast<QListWidget*>(content.control(content::kColumns));
    columns->setCurrentRow(0);
    QTest::keyClick(columns, Qt::Key_Return);
    EXPECT_EQ(dlg->ElementAs<TextElement>(added)->text, QStringLiteral("PO: {PO}\n款号 {STYLE NO}{STYLE NO}{PO}"));

    // The barcode's data, at its cursor.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CBarcodeDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        EXPECT_EQ(entries(*d, barcode::kColumns), (QStringList{QStringLiteral("PO"), QStringLiteral("STYLE NO")}));
        for (const std::string& overlap : dialogOverlaps(*d)) ADD_FAILURE() << overlap;
        auto* data = static_cast<QLineEdit*>(d->control(barcode::kData));
        data->setText(QStringLiteral("PO-{n}"));
        data->setCursorPosition(3);
        clickEntry(*d, barcode::kColumns, 0);
        EXPECT_EQ(data->text(), QStringLiteral("PO-{PO}{n}"));
        d->button(lk::kIdOk)->click();
        if (!d->ended()) d->endDialog(lk::kIdCancel);
    });
    content.button(content::kAddBarcode)->click();
    ASSERT_TRUE(seen);
    const BarcodeElement* barcode = dlg->ElementAs<BarcodeElement>(dlg->ElementCount() - 1);
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->data, QStringLiteral("PO-{PO}{n}"));
}

TEST_F(CartonColumnsTest, AFieldWithoutAColumnIsSaidInRedDrawnByItsNameAndRefusedByPrint) {
    ASSERT_EQ(dlg->LoadPackingList(list("po.csv", kUsualCsv)), QString());
    CLabelContentDlg content(*dlg);
    content.create();
    const int text = dlg->AddTextElement();
    auto* edit = static_cast<QPlainTextEdit*>(content.control(content::kTemplate));
    content.ShowSelection();

    // Each field the list has no column for, one line each, as it is typed.
    struct Case { const char* typed; QString says; };
    const Case cases[] = {
        {"SIZE: {SIZE}", QStringLiteral("字段 {SIZE} 在装箱单中没有对应的列")},
        {"{颜色} {STYLE NO} {尺码}",
         QStringLiteral("字段 {颜色} 在装箱单中没有对应的列\n字段 {尺码} 在装箱单中没有对应的列")},
        {"STYLE: {STYLE NO}", QString()},
        // A usual name fills from the list's own spelling of it.
        {"STYLE: {STYLE} {款号}", QString()},
        {"{PO", QStringLiteral("模板中的“{”没有对应的“}”")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(content.controlText(content::kFieldProblems), c.says);
    }

    // In the preview the text stays, with the field it cannot fill by name.
    edit->setPlainText(QStringLiteral("SIZE: {SIZE}"));
    // For the documentation, when $LARKSPAN_DOCS is set.
    if (const QString docs = qEnvironmentVariable("LARKSPAN_DOCS"); !docs.isEmpty())
        content.grab().toImage().save(QDir(docs).filePath(QStringLiteral("label-content-columns.png")));
    TextElement* t = dlg->ElementAs<TextElement>(text);
    t->xRatio = 0.1;
    t->yRatio = 0.2;
    dlg->SelectElement(-1);
    repaint();
    const PrintJobRecord preview = dlg->PreviewJob();
    const LabelStyle style = labelStyle(preview, 470, 665);
    EXPECT_EQ(textElementLines(std::get<TextElementStyle>(style.elements[static_cast<std::size_t>(text)]),
                               cartonContext(style, 1)),
              QStringList{QStringLiteral("SIZE: {SIZE}")});
    const QRect box = dlg->ElementRect(text).toQRect();
    ASSERT_GT(box.width(), 60);
    EXPECT_FALSE(inkBounds(dlg->clientImage(), box, isDark).isEmpty());
    // Print still refuses it, with the columns there are.
    dialogs.messages.clear();
    dlg->sendCommand(ctl::kPrint);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("第 1 个文字（“SIZE: {SIZE}”）：字段 {SIZE} 在装箱单中没有对应的列；装箱单的列：PO、STYLE NO"));
    EXPECT_EQ(dialogs.printDialogs, 0);
    EXPECT_FALSE(dlg->LabelJob().unfilledFieldsNamed);
}

TEST_F(CartonColumnsTest, TheCartonColumnChosenIsKeptInTheMarkAndPrintedByLarkspanPrint) {
    const QString own = list("own.csv", kOwnNameCsv);
    // Cancelled: the list is refused as before and nothing changes.
    ASSERT_NE(dlg->LoadPackingList(own), QString());
    ASSERT_EQ(dialogs.itemChoices.size(), 1u);
    EXPECT_EQ(dialogs.itemChoices[0].first, QStringLiteral("哪一列是箱号？"));
    EXPECT_EQ(dialogs.itemChoices[0].second,
              (QStringList{QStringLiteral("唛号"), QStringLiteral("PO"), QStringLiteral("STYLE NO")}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("装箱单中没有箱号列。读到的表头：唛号, PO, STYLE NO")));
    EXPECT_EQ(dlg->m_packingList, nullptr);

    // Chosen: the list is read by it and the mark keeps it.
    dialogs.chosenItems = {QStringLiteral("唛号")};
    ASSERT_EQ(dlg->LoadPackingList(own), QString());
    ASSERT_NE(dlg->m_packingList, nullptr);
    EXPECT_EQ(dlg->m_packingList->cartons(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dlg->m_mark.cartonColumn, QStringLiteral("唛号"));
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO: {PO}"));

    // Saved with the list, and the next order's list of the same header asks nothing.
    PrintCommandRunner runner(cwd.filePath(QStringLiteral("run")));
    const QString markPath = runner.workFile(QStringLiteral("po.larkspan"));
    ASSERT_TRUE(QFile::copy(own, runner.workFile(QStringLiteral("own.csv"))));
    ASSERT_EQ(dlg->LoadPackingList(runner.workFile(QStringLiteral("own.csv"))), QString());
    ASSERT_EQ(dialogs.itemChoices.size(), 2u);
    ASSERT_TRUE(dlg->SaveMarkFile(markPath));
    QFile saved(markPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
    EXPECT_EQ(root.value(QStringLiteral("larkspan")).toInt(), 2);
    EXPECT_EQ(root.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{QStringLiteral("file"), QStringLiteral("own.csv")},
                           {QStringLiteral("cartonColumn"), QStringLiteral("唛号")}}));

    // A list whose carton column has a known name is read by it; the choice goes.
    ASSERT_EQ(dlg->LoadPackingList(list("usual.csv", kUsualCsv)), QString());
    EXPECT_EQ(dlg->m_mark.cartonColumn, QString());
    ASSERT_EQ(dialogs.itemChoices.size(), 2u);

    // Reopened: its list is read by the column it names, asking nothing.
    ASSERT_TRUE(dlg->OpenMarkFile(markPath));
    EXPECT_EQ(dialogs.itemChoices.size(), 2u);
    EXPECT_EQ(dlg->m_mark.cartonColumn, QStringLiteral("唛号"));
    ASSERT_NE(dlg->m_packingList, nullptr);
    EXPECT_EQ(dlg->m_packingList->cartonCount(), 3);

    const PrintCommandResult r = runner.run({"po.larkspan", "--output", "po.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages = pdfTexts(runner.workFile(QStringLiteral("po.pdf")));
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pages[i].contains(i < 2 ? QStringLiteral("PO: PO-A") : QStringLiteral("PO: PO-B"))) << pages[i].toStdString();

    // A mark naming a column its list lacks is refused, naming it, and asks nothing.
    MarkReadResult read = readMarkFile(markPath);
    ASSERT_TRUE(read.ok());
    read.mark.cartonColumn = QStringLiteral("PKG");
    ASSERT_EQ(writeMarkFile(markPath, read.mark), QString());
    dialogs.messages.clear();
    EXPECT_FALSE(dlg->OpenMarkFile(markPath));
    EXPECT_EQ(dialogs.itemChoices.size(), 2u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("装箱单中没有唛头指定的箱号列“PKG”"))) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dlg->m_mark.cartonColumn, QStringLiteral("唛号"));
}

}  // namespace
