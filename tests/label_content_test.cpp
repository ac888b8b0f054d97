// The label's elements in the window: the 标签内容 dialog, selecting and
// dragging a text element in the preview, mark files saved and opened
// again, and printing texts filled from a packing list.

#include "label_content_dlg.h"
#include "import_request.h"
#include "label_render.h"
#include "mark_file.h"
#include "print_support.h"
#include "settings.h"
#include "sheet_layout.h"
#include "sheet_output.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

namespace {

// Screenshots for the documentation go to $LARKSPAN_DOCS when it is set.
void saveScreenshot(const QImage& image, const char* name) {
    const QString docs = qEnvironmentVariable("LARKSPAN_DOCS");
    if (!docs.isEmpty()) image.save(QDir(docs).filePath(QString::fromUtf8(name)));
}

// Rows 1-3 and 4-6, each with its PO and colour.
const QByteArray kPackingCsv = "箱号,PO,颜色\n1-3,PO-A,红色\n4-6,PO-B,蓝色\n";

class LabelContentTest : public MainWindowInFolderTest {
protected:
    void SetUp() override {
        MainWindowInFolderTest::SetUp();
        // The page picture cache, as an import leaves it.
        ASSERT_TRUE(QDir().mkpath(cwd.filePath(QStringLiteral("temp"))));
        ImportRequest.pagePicturePath = cwd.filePath(QStringLiteral("temp/temp.jpg"));
        ASSERT_TRUE(markedPicture(620, 877).save(ImportRequest.pagePicturePath, "JPG", 90));
        ASSERT_TRUE(dlg->m_image.load(ImportRequest.pagePicturePath));
        PrintJob = PrintJobRecord{};
        repaint();
    }
    void TearDown() override {
        ImportRequest.pagePicturePath.clear();
        MainWindowInFolderTest::TearDown();
    }
    // Two texts, the second with two lines, and the packing list.
    void addTextsAndList() {
        const QString csv = cwd.filePath(QStringLiteral("packing.csv"));
        writeTestFile(csv, kPackingCsv);
        ASSERT_EQ(dlg->LoadPackingList(csv), QString());
        dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO: {PO}"));
        dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("{颜色}\n{n}/{N}"));
        dlg->m_texts[1].xRatio = 0.1;
        dlg->m_texts[1].yRatio = 0.7;
        dlg->SelectElement(0);
        repaint();
    }
    // The sheets the window's job draws, each as an image.
    std::vector<QImage> sheets() {
        const PrintJobRecord job = dlg->LabelJob();
        const QImage picture = loadSheetPicture(ImportRequest.pagePicturePath);
        const LabelStyle style = labelStyle(job, picture.width(), picture.height());
        const LabelRun run(job);
        std::vector<QImage> out;
        for (long long k = 0; k < run.sheets(); ++k) {
            QImage sheet(400, 560, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            QPainter p(&sheet);
            drawSheet(p, picture, sheet.size(), job.labelsPerSheet, style, run.sheet(k));
            p.end();
            out.push_back(sheet);
        }
        return out;
    }
    QRect frameOf(const lk::Rect& r) { return QRect(r.left - 1, r.top - 1, r.width() + 1, r.height() + 1); }
};

lk::WindowMessage mouse(unsigned id, QPoint point) {
    lk::WindowMessage m;
    m.id = id;
    m.wParam = id == lk::msg::kLeftButtonUp ? 0 : lk::kLeftButtonFlag;
    m.point = point;
    return m;
}

bool isFrameBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 120; }
// The text's black ink (the frame is blue, the picture white).
bool isBlackInk(QRgb c) { return qBlue(c) < 100 && qGray(c) < 100; }

TEST_F(LabelContentTest, DialogAddsEditsAndDeletesTexts) {
    CLabelContentDlg content(*dlg);
    content.create();
    EXPECT_EQ(content.listCount(content::kElements), 1);
    EXPECT_EQ(content.listEntry(content::kElements, 0), QStringLiteral("箱号"));
    EXPECT_FALSE(content.isControlEnabled(content::kDelete));
    EXPECT_FALSE(content.isControlEnabled(content::kTemplate));

    content.button(content::kAddText)->click();
    content.button(content::kAddText)->click();
    ASSERT_EQ(dlg->m_texts.size(), 2u);
    EXPECT_EQ(content.listSelection(content::kElements), 2);
    EXPECT_EQ(dlg->m_selectedElement, 2);
    // Typed into the template: the element and its list entry follow, line breaks and all.
    static_cast<QPlainTextEdit*>(content.control(content::kTemplate))->setPlainText(QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(dlg->m_texts[1].text, QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(content.listEntry(content::kElements, 2), QStringLiteral("文字：PO: {PO} ↵ {n}/{N}"));

    // Choosing an entry selects its element; 删除 removes the selected text.
    content.setListSelection(content::kElements, 1);
    content.sendCommand(content::kElements, lk::notify::kSelectionChanged);
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_EQ(content.controlText(content::kTemplate), QStringLiteral("文字"));
    content.button(content::kDelete)->click();
    ASSERT_EQ(dlg->m_texts.size(), 1u);
    EXPECT_EQ(dlg->m_texts[0].text, QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(content.listCount(content::kElements), 2);

    // A packing list: its summary, or the refusal naming the row, the list before kept.
    const QString good = cwd.filePath(QStringLiteral("packing.csv"));
    const QString bad = cwd.filePath(QStringLiteral("bad.csv"));
    writeTestFile(good, kPackingCsv);
    writeTestFile(bad, "箱号,PO\n1-3,A\nx,B\n");
    dialogs.files = {good, bad};
    content.button(content::kChoosePackingList)->click();
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：2 行，共 6 箱（1–6）"));
    EXPECT_EQ(dlg->listCount(ctl::kRangeTo), 6);
    content.show();
    settle(50);
    saveScreenshot(content.grab().toImage(), "label-content.png");
    content.button(content::kChoosePackingList)->click();
    EXPECT_TRUE(content.controlText(content::kPackingList).contains(QStringLiteral("第 3 行")))
        << content.controlText(content::kPackingList).toStdString();
    EXPECT_EQ(dlg->m_packingList->cartonCount(), 6);
    for (const std::string& overlap : dialogOverlaps(content)) ADD_FAILURE() << overlap;

    content.button(content::kClearPackingList)->click();
    EXPECT_EQ(dlg->m_packingList, nullptr);
    EXPECT_EQ(dlg->listCount(ctl::kRangeTo), 1000);
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("未选择装箱单"));
}

TEST_F(LabelContentTest, AClickSelectsATextTheControlsFollowItAndADragMovesItInsideThePreview) {
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO: 4711"));
    dlg->SelectElement(0);
    repaint();
    // The number's frame shows while there is more than the number.
    const QImage& img = dlg->clientImage();
    EXPECT_TRUE(isFrameBlue(img.pixel(frameOf(dlg->m_numberRect).topLeft() + QPoint(0, 0))) ||
                isFrameBlue(img.pixel(frameOf(dlg->m_numberRect).topLeft() + QPoint(1, 0))));

    const lk::Rect text = dlg->TextElementRect(1);
    const QPoint inside(text.left + 5, text.top + 5);
    lk::WindowMessage down = mouse(lk::msg::kLeftButtonDown, inside);
    dlg->sendMessage(down);
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_EQ(dlg->controlText(ctl::kFontSize), QStringLiteral("30"));
    // The size list now sizes the text; the number keeps its own.
    pick(*dlg, ctl::kFontSize, QStringLiteral("40"));
    EXPECT_NEAR(dlg->m_texts[0].heightRatio * 665, 40, 1e-9);
    EXPECT_EQ(g_fontSize, 50);

    // Dragged by 100, 150; then far past the bottom right: held inside.
    lk::WindowMessage move = mouse(lk::msg::kMouseMove, inside + QPoint(100, 150));
    dlg->sendMessage(move);
    const lk::Rect moved = dlg->TextElementRect(1);
    EXPECT_EQ(moved.left, text.left + 100);
    EXPECT_EQ(moved.top, text.top + 150);
    move.point = QPoint(2000, 2000);
    dlg->sendMessage(move);
    lk::WindowMessage up = mouse(lk::msg::kLeftButtonUp, move.point);
    dlg->sendMessage(up);
    repaint();
    const lk::Rect held = dlg->TextElementRect(1);
    EXPECT_EQ(held.right, 470);
    EXPECT_EQ(held.bottom, 665);
    EXPECT_FALSE(dlg->hasMouseCapture());
    // Drawn there, inside its dotted frame; the number is unmoved.
    const QRect ink = inkBounds(dlg->clientImage(), QRect(0, 400, 470, 265), isBlackInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(held.toQRect().contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_EQ(dlg->m_numberRect.left, 235);

    // An import selects the number again.
    dlg->m_work.start(WorkOwner::Work::Import);
    lk::WindowMessage done;
    done.id = WM_IMPORT_DONE;
    dlg->sendMessage(done);
    EXPECT_EQ(dlg->m_selectedElement, 0);
    EXPECT_EQ(dlg->controlText(ctl::kFontSize), QStringLiteral("50"));
}

TEST_F(LabelContentTest, AMarkSavedAndOpenedAgainGivesTheSameSheets) {
    addTextsAndList();
    dlg->setListSelection(ctl::kRangeFrom, 1);  // 2 to 6
    dlg->setChecked(ctl::kTwoPerSheet, true);
    dlg->setChecked(ctl::kOnePerSheet, false);
    dlg->m_numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    dlg->m_texts[0].fontColor = 0x0000FF;
    const std::vector<QImage> before = sheets();
    ASSERT_EQ(before.size(), 3u);

    const QString path = cwd.filePath(QStringLiteral("mark.larkspan"));
    dialogs.saveFiles = {cwd.filePath(QStringLiteral("mark"))};
    dlg->SaveMark();
    EXPECT_EQ(dialogs.saveFilters, std::vector<QString>{QStringLiteral("唛头文件|*.larkspan||")});
    ASSERT_TRUE(QFile::exists(path));
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark.texts.size(), 2u);

    // Everything changed, then the mark opened: the same sheets, pixel for pixel.
    dlg->ClearPackingList();
    dlg->DeleteTextElement(1);
    dlg->m_numberFormat = {};
    dlg->m_numberRect.left = 10;
    QFile::remove(ImportRequest.pagePicturePath);
    dialogs.files = {path};
    dlg->OpenMark();
    repaint();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dlg->m_texts.size(), 2u);
    EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("2"));
    const std::vector<QImage> after = sheets();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << "sheet " << i;

    // A refused file leaves the mark as it was, with the reader's message.
    const QString broken = cwd.filePath(QStringLiteral("broken.larkspan"));
    writeTestFile(broken, "{\"larkspan\": 99}");
    dialogs.files = {broken};
    dlg->OpenMark();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dlg->m_texts.size(), 2u);
    const std::vector<QImage> still = sheets();
    for (std::size_t i = 0; i < still.size(); ++i) EXPECT_TRUE(still[i] == before[i]) << "sheet " << i;

    // The print dialog proposes the run's PDF file under the mark's name
    // (the number moved where "C/NO. 006/6" fits).
    dlg->m_numberRect = dlg->NumberRectInPreview(10, 300);
    dlg->sendCommand(ctl::kPrint);
    ASSERT_TRUE(waitFor([&] { return dialogs.printDialogs > 0 && lk::runningWorkers() == 0; }))
        << (dialogs.messages.empty() ? std::string() : dialogs.messages.back().text.toStdString());
    settle(50);
    ASSERT_FALSE(dialogs.proposedPdfFiles.empty());
    EXPECT_EQ(QFileInfo(dialogs.proposedPdfFiles.back()).fileName(), QStringLiteral("mark_2-6.pdf"));
}

// A reprint list and a first label other than the first belong to one run:
// saving a mark asks whether they go with it, and a list that is refused
// then keeps the mark from being saved. Opening a mark sets the window's
// stock as the mark has it, without a reprint list.
TEST_F(LabelContentTest, AMarkAsksBeforeItKeepsAReprintListOrAFirstLabel) {
    const QString path = cwd.filePath(QStringLiteral("stock.larkspan"));
    const auto question = [](const QString& asked) { return QStringLiteral("是否把%1也保存到唛头文件中？").arg(asked); };
    struct Case {
        const char* name;
        QString reprint;
        int startAt;
        lk::MessageAnswer answer;
        std::vector<QString> messages;  // the question first, then any refusal
        bool saved;
    };
    const Case cases[] = {
        {"neither: no question", QString(), 1, lk::MessageAnswer::Yes, {}, true},
        {"a list, not kept", QStringLiteral("2, 4"), 1, lk::MessageAnswer::No,
         {question(QStringLiteral("补打箱号“2, 4”"))}, true},
        {"a list and a first label, kept", QStringLiteral("2, 4"), 3, lk::MessageAnswer::Yes,
         {question(QStringLiteral("补打箱号“2, 4”和从第 3 个标签开始"))}, true},
        {"a refused list is not saved", QStringLiteral("2, 40"), 1, lk::MessageAnswer::Yes,
         {question(QStringLiteral("补打箱号“2, 40”")), QStringLiteral("补打箱号 40 不在打印范围内")}, false},
        {"a refused list left out is saved", QStringLiteral("2, 40"), 1, lk::MessageAnswer::No,
         {question(QStringLiteral("补打箱号“2, 40”"))}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        dlg->SetLabelsPerSheet(4);
        dlg->m_cutLines = true;
        dlg->m_reprintText = c.reprint;
        dlg->m_startAt = c.startAt;
        dialogs.messages.clear();
        dialogs.answers = {c.answer};
        EXPECT_EQ(dlg->SaveMarkFile(path), c.saved);
        std::vector<QString> texts;
        for (const auto& m : dialogs.messages) texts.push_back(m.text);
        EXPECT_EQ(texts, c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(dialogs.messages[0].buttons, lk::MessageButtons::YesNo);
        }
        EXPECT_EQ(QFile::exists(path), c.saved);
    }

    // A mark of one label a sheet: the stock as the mark has it, no reprint
    // list, the first sheet from its first label.
    Mark mark;
    mark.designJpeg = [] {
        QFile f(ImportRequest.pagePicturePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_EQ(writeMarkFile(path, mark), QString());
    dialogs.messages.clear();
    ASSERT_TRUE(dlg->OpenMarkFile(path));
    EXPECT_TRUE(dialogs.messages.empty());
    const PrintJobRecord job = dlg->LabelJob();
    EXPECT_EQ(job.labelsPerSheet, 1);
    EXPECT_TRUE(dlg->isChecked(ctl::kOnePerSheet));
    EXPECT_FALSE(job.cutLines || job.keepProportions || job.designOnly);
    EXPECT_TRUE(job.reprint.empty());
    EXPECT_EQ(dlg->m_reprintText, QString());
    EXPECT_EQ(job.startAt, 1);
}

TEST_F(LabelContentTest, PreviewModeStepsThroughTheListsCartonsWithEachCartonsFields) {
    addTextsAndList();
    dlg->sendCommand(ctl::kPreview);
    EXPECT_FALSE(dlg->isControlEnabled(ctl::kLabelContent));
    for (int i = 0; i < 3; ++i) dlg->sendCommand(ctl::kNextPage);
    EXPECT_EQ(dlg->m_previewNumber, 4);
    // The counter counts the list's cartons.
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 4 / 6 个"));
    EXPECT_EQ(g_numberText, QStringLiteral("4"));
    const PrintJobRecord job = dlg->LabelJob();
    const LabelStyle style = labelStyle(job, 470, 665);
    EXPECT_EQ(textElementLines(style.texts[0], cartonContext(style, dlg->ShownCarton())),
              QStringList{QStringLiteral("PO: PO-B")});
    repaint();
    saveScreenshot(dlg->grab().toImage(), "preview-second-row.png");
    dlg->sendCommand(ctl::kNextPage);
    dlg->sendCommand(ctl::kNextPage);
    dlg->sendCommand(ctl::kNextPage);
    EXPECT_EQ(dlg->m_previewNumber, 6);  // the list's last carton
    dlg->sendCommand(ctl::kPreview);
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kLabelContent));
}

TEST_F(LabelContentTest, PrintFillsEachCartonsFieldsAndRefusesMissingFieldsAndTextsPastTheEdge) {
    addTextsAndList();
    const QString pdf = cwd.filePath(QStringLiteral("out.pdf"));
    dialogs.printer = [pdf](QPrinter& p) {
        p.setOutputFileName(pdf);
        return true;
    };
    dlg->sendCommand(ctl::kPrint);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
    settle(20);
    const std::vector<QString> texts = pdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 6u);
    for (int n = 1; n <= 6; ++n) {
        const QString& page = texts[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains(n <= 3 ? QStringLiteral("PO: PO-A") : QStringLiteral("PO: PO-B")));
        EXPECT_TRUE(page.contains(n <= 3 ? QStringLiteral("红色") : QStringLiteral("蓝色")));
        EXPECT_TRUE(page.contains(QStringLiteral("%1/6").arg(n)));
    }

    struct Case { QString text; double x; QString message; };
    const Case cases[] = {
        {QStringLiteral("{重量}"), 0.1, QStringLiteral("字段 {重量} 在装箱单中没有对应的列")},
        {QStringLiteral("PO: {PO}"), 0.9, QStringLiteral("第 1 个文字（PO: {PO}）在箱号 1 会超出标签边缘")},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        dlg->m_texts[0].text = c.text;
        dlg->m_texts[0].xRatio = c.x;
        const int dialogsBefore = dialogs.printDialogs;
        dlg->sendCommand(ctl::kPrint);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
    }
}

}  // namespace
