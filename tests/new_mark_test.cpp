// New marks in the window: 新建空白唛头 starts a mark, blank or from a
// shipped template, without the last order's packing list, range or
// printer; a template's fields find the list's columns in its own spelling;
// Ctrl+S saves an opened or saved mark into its own file.

#include "job_refusal.h"
#include "label_paper.h"
#include "mark_file.h"
#include "mark_templates.h"
#include "paper_dlg.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace {

class NewMarkTest : public MainWindowInFolderTest {
protected:
    // Picks `entry` in the paper dialog 新建空白唛头 opens, and OK.
    QStringList newMarkChoosing(const QString& entry) {
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<CPaperDlg*>(QApplication::activeModalWidget());
            if (!d) return;
            for (int i = 0; i < d->listCount(paper::kList); ++i) {
                offered << d->listEntry(paper::kList, i);
                if (offered.last() == entry) d->setListSelection(paper::kList, i);
            }
            d->sendCommand(paper::kList, lk::notify::kSelectionChanged);
            d->button(lk::kIdOk)->click();
        });
        dlg->OnBnClickedNewBlankMark();
        return offered;
    }
    QString loadList(const QByteArray& csv) {
        const QString path = cwd.filePath(QStringLiteral("list.csv"));
        writeTestFile(path, csv);
        return dlg->LoadPackingList(path);
    }
};

TEST_F(NewMarkTest, ANewMarkStartsWithoutTheLastOrdersRun) {
    const std::vector<MarkTemplate> templates = shippedMarkTemplates();
    ASSERT_EQ(templates.size(), 4u) << markTemplateFolder().toStdString();
    struct Case {
        const char* what;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"a blank label", [&] { dlg->NewBlankMark(*paperFromText(QStringLiteral("A6"))); }},
        {"a template", [&] { ASSERT_TRUE(dlg->NewMarkFromTemplate(templates[1].path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last order: its list, part of it, a reprint, a label printer.
        dlg->NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
        ASSERT_EQ(loadList("箱号,PO\n1-40,A\n"), QString());
        pick(*dlg, ctl::kRangeFrom, QStringLiteral("5"));
        pick(*dlg, ctl::kRangeTo, QStringLiteral("30"));
        dlg->m_reprintText = QStringLiteral("7");
        dlg->m_mark.printer = LabelPrinter{PrinterLanguage::Zpl, 203};
        c.start();
        EXPECT_EQ(dlg->m_packingList, nullptr);
        EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("1"));
        EXPECT_EQ(dlg->controlText(ctl::kRangeTo), QStringLiteral("10"));
        EXPECT_EQ(dlg->m_reprintText, QString());
        EXPECT_EQ(dlg->m_mark.printer, LabelPrinter{});
        EXPECT_EQ(dlg->m_markPath, QString());
        EXPECT_FALSE(dlg->IsMarkModified());
    }
}

TEST_F(NewMarkTest, TemplatesAreOfferedBesideThePapersAndFillFromTheListsOwnColumns) {
    const QStringList offered = newMarkChoosing(QStringLiteral("模板：侧唛"));
    for (const char* t : {"模板：出口唛头（正唛）", "模板：侧唛", "模板：GS1 物流标签（100 × 150 mm）", "模板：GS1 物流标签（A6）"})
        EXPECT_TRUE(offered.contains(QString::fromUtf8(t))) << t;
    EXPECT_TRUE(offered.contains(QStringLiteral("A4（210 × 297 mm）")));
    ASSERT_TRUE(dlg->m_blankLabel);
    EXPECT_EQ(dlg->m_mark.paper, paperFromText(QStringLiteral("100x150mm")));
    EXPECT_EQ(countOf(dlg->m_mark.elements, ElementKind::Text), 7);
    EXPECT_EQ(dlg->m_markPath, QString());

    // Without a list its fields are wanting; with one headed otherwise, it prints.
    const std::optional<JobRefusal> wanting = jobRefusal(dlg->LabelJob());
    ASSERT_TRUE(wanting);
    EXPECT_EQ(wanting->kind, JobRefusal::Kind::Template);
    ASSERT_EQ(loadList("CTN NO.,STYLE #,COLOUR,QTY (PCS),G.W.(KGS),N.W.(KGS),MEAS.(CM)\n"
                       "1-3,J-88,NAVY,24,10.5,9.8,60X40X30\n"
                       "TOTAL: 3 CTNS,,,72,31.5,29.4,\n"),
              QString());
    const std::optional<JobRefusal> refused = jobRefusal(dlg->LabelJob());
    EXPECT_FALSE(refused) << refused->message.toStdString();

    // Saved, it is a mark of its own: the template is never written over.
    const QString path = cwd.filePath(QStringLiteral("side.larkspan"));
    dialogs.saveFiles = {path};
    ASSERT_TRUE(dlg->SaveMarkInPlace());
    EXPECT_EQ(dialogs.saveFilters.size(), 1u);
    EXPECT_EQ(dlg->m_markPath, path);
}

TEST_F(NewMarkTest, CtrlSSavesAnOpenedOrSavedMarkIntoItsOwnFile) {
    const QString path = cwd.filePath(QStringLiteral("mark.larkspan"));
    dlg->NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("A"));
    // A new mark asks for its name once.
    dialogs.saveFiles = {path};
    ASSERT_TRUE(dlg->SaveMarkInPlace());
    ASSERT_EQ(dialogs.saveFilters.size(), 1u);

    // Saved, and then opened again: each change goes into the file, asking nothing.
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("B"));
    ASSERT_TRUE(dlg->SaveMarkInPlace());
    EXPECT_EQ(countOf(readMarkFile(path).mark.elements, ElementKind::Text), 2);
    dlg->NewBlankMark(*paperFromText(QStringLiteral("A6")));
    ASSERT_TRUE(dlg->OpenMarkFile(path));
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("C"));
    ASSERT_TRUE(dlg->SaveMarkInPlace());
    EXPECT_EQ(countOf(readMarkFile(path).mark.elements, ElementKind::Text), 3);
    EXPECT_EQ(dialogs.saveFilters.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(dlg->IsMarkModified());

    // 保存唛头… still asks, to save under another name.
    dialogs.saveFiles = {};
    EXPECT_FALSE(dlg->SaveMark());
    EXPECT_EQ(dialogs.saveFilters.size(), 2u);
}

}  // namespace
