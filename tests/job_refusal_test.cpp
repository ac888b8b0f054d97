// The one decision whether a job prints: the window's 打印 and larkspan-print
// hand the same mark to the label core and get the same answer; and what
// the edge check measures of the drawn kinds (lines, frames, pictures).

#include "import_request.h"
#include "job_refusal.h"
#include "job_settings.h"
#include "label_render.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_support.h"
#include "settings.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>

namespace {

const QByteArray kPackingCsv = "箱号,PO,颜色\n1-5,PO-A,红色\n6-10,PO-B,蓝色\n";

class RefusalTest : public MainWindowInFolderTest {
protected:
    void SetUp() override {
        MainWindowInFolderTest::SetUp();
        takePagePicture(markedPicture(620, 877));
        writeTestFile(cwd.filePath(QStringLiteral("list.csv")), kPackingCsv);
        repaint();
    }

    // The window's answer: the message 打印 shows, empty when it prints.
    QString windowSays() {
        dialogs.messages.clear();
        PrintJobRecord job;
        const bool refused = dlg->JobRefused(job);
        EXPECT_EQ(refused, !dialogs.messages.empty());
        return refused && !dialogs.messages.empty() ? dialogs.messages[0].text : QString();
    }

    // larkspan-print's answer for the window's mark, saved as a mark file
    // and read back as the command line reads it: the mark file's refusal,
    // or the job's.
    JobSettings commandLineSays(const QString& reprint, QString* unreadable) {
        Mark mark = dlg->CurrentMark();
        mark.designFile = ImportRequest.pagePicturePath;
        mark.reprint.clear();
        const QString path = cwd.filePath(QStringLiteral("mark.larkspan"));
        EXPECT_EQ(writeMarkFile(path, mark), QString());
        const MarkReadResult read = readMarkFile(path);
        *unreadable = read.error;
        if (!read.ok()) return {};
        CommandLine line;
        line.numbers = reprint;
        return resolveJob(line, read.mark, dlg->m_packingList);
    }
};

TEST_F(RefusalTest, TheWindowAndTheCommandLineDecideAlike) {
    using Kind = JobRefusal::Kind;
    struct Case {
        const char* name;
        std::function<void(CLarkspanDlg&)> set;
        std::optional<Kind> kind;  // none: it prints
        QString says;              // the window's words; the command line's too, but where an option can mend it
        bool fileRefuses = false;  // a mark file cannot even carry it
    };
    const auto text = [](const char* t, double x = 0.1, double y = 0.7) {
        return TextElement{QString::fromUtf8(t), x, y, 30.0 / 665, QStringLiteral("DejaVu Sans"), 0, 0};
    };
    // Elements over the number, in this order.
    const auto add = [](CLarkspanDlg& d, const std::vector<LabelElement>& more) {
        d.m_mark.elements.insert(d.m_mark.elements.end(), more.begin(), more.end());
    };
    const Case cases[] = {
        {"a mark that prints", [&](CLarkspanDlg& d) { add(d, {text("PO: {PO}")}); }, std::nullopt, QString()},
        {"a total below the last number", [](CLarkspanDlg& d) { d.m_mark.numberFormat = {QString(), 1, QString(), true, 5}; },
         Kind::TotalBelowLast, QStringLiteral("总箱数 5 小于结束箱号 10，请改正总箱数")},
        {"a number past the edge", [](CLarkspanDlg& d) { d.PlaceNumber(455, d.NumberRect().top); }, Kind::NumberPastEdge,
         QStringLiteral("箱号 10 会超出标签边缘，请把箱号移向标签内侧后再打印")},
        {"a field the list lacks", [&](CLarkspanDlg& d) { add(d, {text("STYLE {款号}")}); }, Kind::Template,
         QStringLiteral("第 1 个文字（“STYLE {款号}”）：字段 {款号} 在装箱单中没有对应的列；装箱单的列：PO、颜色")},
        {"a text past the edge", [&](CLarkspanDlg& d) { add(d, {text("PO: {PO}"), text("颜色 {颜色}", 0.9)}); },
         Kind::ElementPastEdge, QStringLiteral("第 2 个文字（“颜色 {颜色}”）在箱号 1 会超出标签边缘")},
        {"a barcode's {SSCC} without an SSCC",
         [&](CLarkspanDlg& d) {
             add(d, {BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("{SSCC}"), std::nullopt, 0.1, 0.1, 0.5, 0.1,
                                    false}});
         },
         Kind::Barcode, QStringLiteral("第 1 个条码（Code 128）：字段 {SSCC} 需要先在条码中设置 SSCC")},
        {"a reprint beyond the run", [](CLarkspanDlg& d) { d.m_reprintText = QStringLiteral("7, 40"); }, Kind::Reprint,
         QStringLiteral("补打箱号 40 不在打印范围内")},
        {"a text that does not print as it reads", [&](CLarkspanDlg& d) { add(d, {text("PO: \u202E12345")}); },
         Kind::Unprintable, QStringLiteral("第 1 个文字（“PO: \\u202e12345”）：含有不可见的控制字符或格式字符（\\u202e），印出的文字会与看到的不同"),
         true},
    };
    ASSERT_EQ(dlg->LoadPackingList(cwd.filePath(QStringLiteral("list.csv"))), QString());
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("1"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("10"));
    const lk::Rect start = dlg->NumberRect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->m_mark.elements.resize(1);  // the number alone
        dlg->m_mark.numberFormat = {};
        dlg->m_reprintText.clear();
        dlg->PlaceNumber(start.left, start.top);
        c.set(*dlg);

        EXPECT_EQ(windowSays(), c.says);
        const std::optional<JobRefusal> core = jobRefusal(dlg->LabelJob());
        ASSERT_EQ(core.has_value(), c.kind.has_value());
        if (core) {
            EXPECT_EQ(core->kind, *c.kind);
        }

        QString unreadable;
        const JobSettings cli = commandLineSays(dlg->m_reprintText, &unreadable);
        if (c.fileRefuses) {
            EXPECT_FALSE(unreadable.isEmpty());
            continue;
        }
        ASSERT_EQ(unreadable, QString());
        ASSERT_EQ(cli.refusal.has_value(), c.kind.has_value()) << cli.error.toStdString();
        if (!cli.refusal) continue;
        EXPECT_EQ(cli.refusal->kind, core->kind);
        EXPECT_EQ(cli.refusal->element, core->element);
        EXPECT_EQ(cli.refusal->carton, core->carton);
        if (core->kind == Kind::NumberPastEdge) {
            // The command line names the option that mends it.
            EXPECT_TRUE(cli.error.startsWith(QStringLiteral("箱号“10”会超出标签边缘：--x 应不大于 0."))) << cli.error.toStdString();
        } else {
            EXPECT_EQ(cli.error, c.says);
        }
    }
}

// A label of frames, lines and a picture, measured as it is drawn: a frame's
// outline lies inside its box, a line's width reaches to either side.
TEST(ElementEdge, FramesLinesAndPicturesAreMeasuredAsDrawn) {
    QString why;
    const std::optional<LabelPicture> picture = markLogo(markedPicture(40, 20), &why);
    ASSERT_TRUE(picture) << why.toStdString();
    struct Case {
        const char* name;
        LabelElement element;
        bool fits;
    };
    const Case cases[] = {
        {"a frame around the whole label", BoxElement{{0, 0, 1, 1, 2, 0, std::nullopt}, false}, true},
        {"a diamond in the whole label", BoxElement{{0, 0, 1, 1, 1, 0, 0xFFFFFF}, true}, true},
        {"an ellipse past the right edge", EllipseElement{{0.8, 0.1, 0.3, 0.2, 0.5, 0, std::nullopt}}, false},
        {"a rule 1 mm below the top", LineElement{0.1, 1.0 / 297, 0.9, 1.0 / 297, 0.5, 0}, true},
        {"a rule on the top edge", LineElement{0.1, 0, 0.9, 0, 0.5, 0}, false},
        {"a slanted line into the corner", LineElement{0.5, 0.5, 1, 1, 0.5, 0}, false},
        {"a picture inside", PictureElement{0.05, 0.8, 0.2, 0.1, *picture, QString()}, true},
        {"a picture past the bottom", PictureElement{0.05, 0.95, 0.2, 0.1, *picture, QString()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintJobRecord job = testJob(1, 3, 1, 0);
        job.elements = {c.element};
        job.blankLabel = true;
        const std::optional<JobRefusal> refused = jobRefusal(job);
        EXPECT_EQ(!refused, c.fits);
        if (refused) {
            EXPECT_EQ(refused->kind, JobRefusal::Kind::ElementPastEdge);
            EXPECT_TRUE(refused->message.endsWith(QStringLiteral("会超出标签边缘")));
        }
    }

    // The frame around the whole label prints whole: its ink reaches every
    // edge of a blank A4 label, inside and out of the corner alike.
    PrintJobRecord job = testJob(1, 1, 1, 0);
    job.elements = {BoxElement{{0, 0, 1, 1, 2, 0, std::nullopt}, false}};
    job.blankLabel = true;
    const LabelCanvas canvas = labelCanvas(QImage(), job);
    ASSERT_EQ(canvas.size, QSize(2480, 3508));
    QImage sheet(420, 594, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        drawSheet(p, canvas, sheet.size(), 1, labelStyle(job, canvas.size.width(), canvas.size.height()), {1});
    }
    EXPECT_EQ(inkBounds(sheet, sheet.rect(), isDark), sheet.rect());
    // 2 mm of 210 on 420 pixels: 4 pixels of ink inside the edge (an
    // outline on the edge would lose half of it), then the white inside.
    EXPECT_TRUE(isDark(sheet.pixel(1, 300)));
    EXPECT_TRUE(isDark(sheet.pixel(3, 300)));
    EXPECT_FALSE(isDark(sheet.pixel(8, 300)));
}

}  // namespace
