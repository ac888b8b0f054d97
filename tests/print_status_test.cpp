// What the window says 打印 will print, and the name the PDF file is
// proposed under: the line beside 打印 for the settings that change the
// count, and the names for a saved mark, a reprint list, a mark not saved or
// changed since, and names a file cannot hold.

#include "label_paper.h"
#include "pdf_file_name.h"
#include "print_status.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>

namespace {

class PrintStatusTest : public MainWindowTest {
protected:
    QString status() const { return dlg->controlText(ctl::kPrintStatus); }
    void blankMark(const char* paper) { dlg->NewBlankMark(*paperFromText(QString::fromLatin1(paper))); }
    // The range as the lists hold it (first and last are list entries).
    void range(int first, int last) {
        pick(*dlg, ctl::kRangeTo, QString::number(last));
        pick(*dlg, ctl::kRangeFrom, QString::number(first));
    }
    QTemporaryDir dir;
};

TEST_F(PrintStatusTest, TheLineSaysWhatPrintWillPrint) {
    struct Case {
        const char* what;
        std::optional<QString> paper;  // none: a design without a paper
        int first, last, perSheet;
        QString reprint;
        QString want;
    };
    const QString roll = QStringLiteral("100x150mm");
    const Case cases[] = {
        {"a roll, the whole run", roll, 1, 120, 1, {}, QStringLiteral("将打印 120 个标签（1–120），每版 1 个，100 × 150 mm")},
        {"a reprint list", roll, 1, 120, 1, QStringLiteral("17, 45"), QStringLiteral("补打 2 个：17, 45，每版 1 个，100 × 150 mm")},
        {"a long reprint list", roll, 1, 120, 1, QStringLiteral("3, 102-108"),
         QStringLiteral("补打 8 个：3, 102, 103, 104, 105, …，每版 1 个，100 × 150 mm")},
        {"a reprint outside the run", roll, 1, 120, 1, QStringLiteral("121"), QStringLiteral("补打箱号有误，点“打印”查看原因")},
        {"one carton", roll, 5, 5, 1, {}, QStringLiteral("将打印 1 个标签（5），每版 1 个，100 × 150 mm")},
        {"four on an A4 sheet", QStringLiteral("A4"), 1, 36, 4, {}, QStringLiteral("将打印 36 个标签（1–36），每版 4 个，A4")},
        {"inches", QStringLiteral("4x6in"), 1, 10, 1, {}, QStringLiteral("将打印 10 个标签（1–10），每版 1 个，101.6 × 152.4 mm")},
        {"the print dialog's paper", std::nullopt, 1, 10, 2, {},
         QStringLiteral("将打印 10 个标签（1–10），每版 2 个，纸张在打印对话框中选择")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.paper) {
            blankMark(c.paper->toLatin1().constData());
        } else {
            QImage design(210, 297, QImage::Format_RGB32);
            design.fill(Qt::white);
            dlg->m_image.attach(design);
            dlg->m_blankLabel = false;
            dlg->m_mark.paper.reset();
        }
        range(c.first, c.last);
        dlg->SetLabelsPerSheet(c.perSheet);
        dlg->m_reprintText = c.reprint;
        dlg->UpdatePrintStatus();
        EXPECT_EQ(status(), c.want);
    }
}

// The line follows each command that changes the count, from the start
// (nothing to print yet) through a blank label, the range, labels per
// sheet and a packing list whose cartons have a gap.
TEST_F(PrintStatusTest, TheLineFollowsTheSettingsAsTheyChange) {
    EXPECT_EQ(status(), nothingToPrintStatusText());
    EXPECT_TRUE(layoutOverlaps(*dlg).empty());

    blankMark("100x150mm");
    EXPECT_EQ(status(), QStringLiteral("将打印 10 个标签（1–10），每版 1 个，100 × 150 mm"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("120"));
    EXPECT_EQ(status(), QStringLiteral("将打印 120 个标签（1–120），每版 1 个，100 × 150 mm"));
    dlg->button(ctl::kTwoPerSheet)->click();
    EXPECT_EQ(status(), QStringLiteral("将打印 120 个标签（1–120），每版 2 个，100 × 150 mm"));

    const QString list = dir.filePath(QStringLiteral("list.csv"));
    writeTestFile(list, "箱号,PO\n1-3,A\n7-9,B\n");
    ASSERT_EQ(dlg->LoadPackingList(list), QString());
    EXPECT_EQ(status(), QStringLiteral("将打印 6 个标签（1–9），每版 2 个，100 × 150 mm"));
    dlg->ClearPackingList();
    EXPECT_EQ(status(), QStringLiteral("将打印 9 个标签（1–9），每版 2 个，100 × 150 mm"));
}

TEST(PdfFileName, NamesSayWhatIsInside) {
    struct Case {
        const char* what;
        QString mark;
        int first, last;
        std::vector<int> reprint;
        QString want;
    };
    const QString po = QStringLiteral("HAMBURG_PO4500098765");
    const Case cases[] = {
        {"a saved mark and its range", po, 1, 120, {}, QStringLiteral("HAMBURG_PO4500098765_1-120.pdf")},
        {"a reprint", po, 1, 120, {17, 45}, QStringLiteral("HAMBURG_PO4500098765_补打_17_45.pdf")},
        {"five reprinted", po, 1, 120, {1, 2, 3, 4, 5}, QStringLiteral("HAMBURG_PO4500098765_补打_1_2_3_4_5.pdf")},
        {"more than five", po, 1, 120, {17, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55},
         QStringLiteral("HAMBURG_PO4500098765_补打_17_45_46_47_48_等12个.pdf")},
        {"no mark", QString(), 1, 36, {}, QStringLiteral("唛头_1-36.pdf")},
        {"no mark, a reprint", QString(), 1, 36, {7}, QStringLiteral("唛头_补打_7.pdf")},
        {"characters a file cannot hold", QStringLiteral("A/B\\C:D*E?F\"G<H>I|J\tK"), 1, 2, {},
         QStringLiteral("A_B_C_D_E_F_G_H_I_J_K_1-2.pdf")},
        {"a leading dot", QStringLiteral(".hidden"), 1, 2, {}, QStringLiteral("_hidden_1-2.pdf")},
    };
    for (const Case& c : cases) {
        PrintJobRecord job;
        job.firstNumber = c.first;
        job.lastNumber = c.last;
        job.labelsPerSheet = 1;
        job.reprint = c.reprint;
        EXPECT_EQ(proposedPdfName(c.mark, job), c.want) << c.what;
    }
}

// The mark's name goes into the proposal once it is saved (or opened), and
// only while it stays as saved; a reprint list belongs to the run and keeps it.
TEST_F(PrintStatusTest, AMarkNamesItsPdfWhileItIsAsSaved) {
    const auto proposed = [&] { return QFileInfo(dlg->ProposedPdfFile(dlg->LabelJob())).fileName(); };
    blankMark("100x150mm");
    EXPECT_EQ(proposed(), QStringLiteral("唛头_1-10.pdf"));
    const QString mark = dir.filePath(QStringLiteral("HAMBURG_PO4500098765.larkspan"));
    ASSERT_TRUE(dlg->SaveMarkFile(mark));
    EXPECT_EQ(proposed(), QStringLiteral("HAMBURG_PO4500098765_1-10.pdf"));

    dlg->m_reprintText = QStringLiteral("2, 7");
    EXPECT_EQ(proposed(), QStringLiteral("HAMBURG_PO4500098765_补打_2_7.pdf"));
    dlg->AddTextElement();
    EXPECT_EQ(proposed(), QStringLiteral("唛头_补打_2_7.pdf"));
    dlg->m_reprintText.clear();
    ASSERT_TRUE(dlg->SaveMarkFile(mark));
    EXPECT_EQ(proposed(), QStringLiteral("HAMBURG_PO4500098765_1-10.pdf"));
}

}  // namespace
