// The label's elements in the window: the 标签内容 dialog and its 条码
// dialog, selecting and dragging a text or a barcode in the preview, mark
// files saved and opened again, and printing texts filled from a packing list.

#include "barcode_dlg.h"
#include "busy_notice.h"
#include "document_fixtures.h"
#include "element_placement.h"
#include "job_refusal.h"
#include "label_content_dlg.h"
#include "paper_dlg.h"
#include "import_request.h"
#include "label_render.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_support.h"
#include "settings.h"
#include "sheet_layout.h"
#include "sheet_output.h"
#include "spreadsheet_table.h"
#include "sscc.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QPrinter>
#include <QTimer>

namespace {

// The barcode elements of a list, in order.
std::vector<BarcodeElement> barcodesOf(const std::vector<LabelElement>& elements) {
    std::vector<BarcodeElement> out;
    for (const BarcodeElement* b : elementsOf<BarcodeElement>(elements)) out.push_back(*b);
    return out;
}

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
        takePagePicture(markedPicture(620, 877));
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
        texts()[1]->xRatio = 0.1;
        texts()[1]->yRatio = 0.7;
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
    // The mark's texts and barcodes, each in the mark's order.
    template <typename T>
    std::vector<T*> ofKind() {
        std::vector<T*> out;
        for (LabelElement& e : dlg->m_mark.elements)
            if (T* t = std::get_if<T>(&e)) out.push_back(t);
        return out;
    }
    std::vector<TextElement*> texts() { return ofKind<TextElement>(); }
    std::vector<BarcodeElement*> barcodes() { return ofKind<BarcodeElement>(); }
};

lk::WindowMessage mouse(unsigned id, QPoint point) {
    lk::WindowMessage m;
    m.id = id;
    m.wParam = id == lk::msg::kLeftButtonUp ? 0 : lk::kLeftButtonFlag;
    m.point = point;
    return m;
}

// Clicks `button` of the 标签内容 dialog and lets `act` do what a person
// would in the 条码 dialog it opens; a dialog that `act` leaves open is
// cancelled and fails the test.
void inBarcodeDialog(CLabelContentDlg& content, int button, const std::function<void(CBarcodeDlg&)>& act) {
    bool seen = false, stuck = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CBarcodeDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        act(*d);
        if (!d->ended()) {
            stuck = true;
            d->endDialog(lk::kIdCancel);
        }
    });
    content.button(button)->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

void chooseKind(CBarcodeDlg& d, int index) {
    d.setListSelection(barcode::kKind, index);
    d.sendCommand(barcode::kKind, lk::notify::kSelectionChanged);
}

bool isFrameBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 120; }
// The text's black ink (the frame is blue, the picture white).
bool isBlackInk(QRgb c) { return qBlue(c) < 100 && qGray(c) < 100; }

TEST_F(LabelContentTest, DialogAddsEditsAndDeletesTexts) {
    CLabelContentDlg content(*dlg);
    content.create();
    EXPECT_EQ(content.listCount(content::kElements), 1);
    EXPECT_EQ(content.listEntry(content::kElements, 0), QStringLiteral("箱号"));
    // The number is an element like the others: it can be deleted; it has no template.
    EXPECT_TRUE(content.isControlEnabled(content::kDelete));
    EXPECT_FALSE(content.isControlEnabled(content::kTemplate));

    content.button(content::kAddText)->click();
    content.button(content::kAddText)->click();
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(content.listSelection(content::kElements), 2);
    EXPECT_EQ(dlg->m_selectedElement, 2);
    // A new text's placeholder is selected: what is typed replaces it.
    auto* edit = static_cast<QPlainTextEdit*>(content.control(content::kTemplate));
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("文字"));
    QTest::keyClicks(edit, QStringLiteral("CTN"));
    EXPECT_EQ(texts()[1]->text, QStringLiteral("CTN"));
    // Typed into the template: the element and its list entry follow, line breaks and all.
    static_cast<QPlainTextEdit*>(content.control(content::kTemplate))->setPlainText(QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(texts()[1]->text, QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(content.listEntry(content::kElements, 2), QStringLiteral("文字：PO: {PO} ↵ {n}/{N}"));

    // Choosing an entry selects its element; 删除 removes the selected text.
    content.setListSelection(content::kElements, 1);
    content.sendCommand(content::kElements, lk::notify::kSelectionChanged);
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_EQ(content.controlText(content::kTemplate), QStringLiteral("文字"));
    content.button(content::kDelete)->click();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0]->text, QStringLiteral("PO: {PO}\n{n}/{N}"));
    EXPECT_EQ(content.listCount(content::kElements), 2);

    // A packing list: its summary, or the refusal naming the row, the list before kept.
    const QString good = cwd.filePath(QStringLiteral("packing.csv"));
    const QString bad = cwd.filePath(QStringLiteral("bad.csv"));
    writeTestFile(good, kPackingCsv);
    writeTestFile(bad, "箱号,PO\n1-3,A\nx,B\n");
    dialogs.files = {good, bad};
    // The range of another run is not kept: a chosen list prints whole.
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("3"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("4"));
    content.button(content::kChoosePackingList)->click();
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：2 行，共 6 箱（1–6）"));
    EXPECT_EQ(dlg->listCount(ctl::kRangeTo), 6);
    EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("1"));
    EXPECT_EQ(dlg->controlText(ctl::kRangeTo), QStringLiteral("6"));
    content.show();
    settle(50);
    saveScreenshot(content.grab().toImage(), "label-content.png");
    dialogs.messages.clear();
    content.button(content::kChoosePackingList)->click();
    // The refusal in a message box, which shows it whole; the summary of the
    // list kept stays in its place.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("第 3 行"))) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：2 行，共 6 箱（1–6）"));
    EXPECT_EQ(dlg->m_packingList->cartonCount(), 6);
    for (const std::string& overlap : dialogOverlaps(content)) ADD_FAILURE() << overlap;

    content.button(content::kClearPackingList)->click();
    EXPECT_EQ(dlg->m_packingList, nullptr);
    EXPECT_EQ(dlg->listCount(ctl::kRangeTo), 1000);
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("未选择装箱单"));
}

// 标签内容 stays open beside the window: its list names every element in
// drawing order, follows a click in the preview and leads the preview's
// selection; it orders and deletes elements, and the number once deleted can
// be added again. The preview's keys move and delete the selected element.
TEST_F(LabelContentTest, TheDialogStaysOpenBesideTheWindowAndFollowsTheSelectionBothWays) {
    dlg->button(ctl::kLabelContent)->click();
    ASSERT_NE(dlg->m_contentDlg, nullptr);
    CLabelContentDlg& content = *dlg->m_contentDlg;
    EXPECT_TRUE(content.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString logoPath = cwd.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath));
    const QString notAPicture = cwd.filePath(QStringLiteral("logo.jpg"));
    writeTestFile(notAPicture, "not a picture");
    for (int id : {content::kAddLine, content::kAddBox, content::kAddDiamond, content::kAddEllipse})
        content.button(id)->click();
    dialogs.files = {notAPicture, logoPath};
    content.button(content::kAddPicture)->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("无法添加图片“"))) << dialogs.messages[0].text.toStdString();
    content.button(content::kAddPicture)->click();
    const QStringList names{QStringLiteral("箱号"), QStringLiteral("直线"), QStringLiteral("方框"),
                            QStringLiteral("菱形"), QStringLiteral("椭圆"), QStringLiteral("图片")};
    ASSERT_EQ(content.listCount(content::kElements), names.size());
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(content.listEntry(content::kElements, i), names[i]);
    EXPECT_EQ(content.listSelection(content::kElements), 5);
    // The picture at its own proportions.
    const lk::Rect picture = dlg->ElementRect(5);
    EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), 2.0, 0.05);

    // A click in the preview selects in the list; a choice in the list selects in the preview.
    repaint();
    const QPoint onNumber = dlg->NumberRect().toQRect().center();
    dlg->sendMessage(mouse(lk::msg::kLeftButtonDown, onNumber));
    dlg->sendMessage(mouse(lk::msg::kLeftButtonUp, onNumber));
    EXPECT_EQ(dlg->m_selectedElement, 0);
    EXPECT_EQ(content.listSelection(content::kElements), 0);
    content.setListSelection(content::kElements, 2);
    content.sendCommand(content::kElements, lk::notify::kSelectionChanged);
    EXPECT_EQ(dlg->m_selectedElement, 2);

    // 上移一层 and 下移一层: the box is drawn after the diamond, then before it again.
    content.button(content::kForward)->click();
    EXPECT_EQ(content.listEntry(content::kElements, 3), QStringLiteral("方框"));
    EXPECT_EQ(content.listSelection(content::kElements), 3);
    EXPECT_EQ(dlg->m_selectedElement, 3);
    content.button(content::kBackward)->click();
    EXPECT_EQ(content.listEntry(content::kElements, 2), QStringLiteral("方框"));
    EXPECT_EQ(dlg->m_selectedElement, 2);

    // The keys of the preview, once a click there gave it them: an arrow
    // moves the box a pixel, with Shift ten; Delete deletes it.
    const lk::Rect box = dlg->ElementRect(2);
    dlg->sendMessage(mouse(lk::msg::kLeftButtonDown, QPoint(box.left + 1, box.top + 1)));
    dlg->sendMessage(mouse(lk::msg::kLeftButtonUp, QPoint(box.left + 1, box.top + 1)));
    ASSERT_EQ(dlg->m_selectedElement, 2);
    const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        lk::WindowMessage m;
        m.id = lk::msg::kKeyDown;
        m.wParam = static_cast<std::uintptr_t>(k);
        m.lParam = static_cast<std::intptr_t>(modifiers.toInt());
        return dlg->sendMessage(m);
    };
    struct Move { int key; Qt::KeyboardModifiers modifiers; QPoint by; };
    const Move moves[] = {
        {Qt::Key_Right, Qt::NoModifier, {1, 0}},       {Qt::Key_Down, Qt::NoModifier, {0, 1}},
        {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}},   {Qt::Key_Up, Qt::ShiftModifier, {0, -10}},
    };
    QPoint at(box.left, box.top);
    for (const Move& m : moves) {
        EXPECT_EQ(key(m.key, m.modifiers), 1);
        at += m.by;
        EXPECT_EQ(QPoint(dlg->ElementRect(2).left, dlg->ElementRect(2).top), at) << m.key;
    }
    EXPECT_EQ(dlg->ElementRect(2).width(), box.width());
    EXPECT_EQ(key(Qt::Key_Delete), 1);
    ASSERT_EQ(content.listCount(content::kElements), 5);
    EXPECT_EQ(content.listEntry(content::kElements, 2), QStringLiteral("菱形"));
    EXPECT_EQ(content.listSelection(content::kElements), dlg->m_selectedElement);
    // A key that a control of the window holds is not the preview's.
    dlg->control(ctl::kFontSize)->setFocus();
    ASSERT_EQ(dlg->focusWidget(), dlg->control(ctl::kFontSize));
    EXPECT_EQ(key(Qt::Key_Delete), 0);
    EXPECT_EQ(content.listCount(content::kElements), 5);

    // The number deleted, 添加箱号 adds it again, on top.
    EXPECT_FALSE(content.isControlEnabled(content::kAddNumber));
    content.setListSelection(content::kElements, 0);
    content.sendCommand(content::kElements, lk::notify::kSelectionChanged);
    content.button(content::kDelete)->click();
    EXPECT_EQ(dlg->NumberIndex(), -1);
    EXPECT_TRUE(content.isControlEnabled(content::kAddNumber));
    content.button(content::kAddNumber)->click();
    EXPECT_EQ(dlg->NumberIndex(), 4);
    EXPECT_EQ(content.listEntry(content::kElements, 4), QStringLiteral("箱号"));
    EXPECT_FALSE(content.isControlEnabled(content::kAddNumber));

    // Preview mode locks the dialog with the window's 标签内容 button.
    dlg->button(ctl::kPreview)->click();
    EXPECT_FALSE(content.isEnabled());
    dlg->button(ctl::kPreview)->click();
    EXPECT_TRUE(content.isEnabled());
}

// 新建空白唛头 gives a white label of the chosen paper, shown in its own
// shape inside the preview area with the rest of the area outside it; its
// elements are resized by their corners, a picture at its proportions.
TEST_F(LabelContentTest, ANewBlankLabelHasItsPapersShapeAndItsElementsResizeByTheirCorners) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CPaperDlg*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        for (int i = 0; i < d->listCount(paper::kList); ++i)
            if (d->listEntry(paper::kList, i) == QStringLiteral("100 × 150 mm")) d->setListSelection(paper::kList, i);
        d->sendCommand(paper::kList, lk::notify::kSelectionChanged);
        d->button(lk::kIdOk)->click();
    });
    dlg->button(ctl::kNewBlankMark)->click();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(dlg->m_blankLabel);
    EXPECT_TRUE(dlg->m_image.isNull());
    EXPECT_EQ(dlg->m_mark.paper, paperFromText(QStringLiteral("100x150mm")));
    ASSERT_EQ(dlg->ElementCount(), 1);
    repaint();
    // 2:3 across the area's full height, centred; grey beside it.
    const QRectF at = dlg->LabelInPreview();
    EXPECT_EQ(at.height(), 665);
    EXPECT_NEAR(at.width() / at.height(), 100.0 / 150, 0.002);
    EXPECT_NEAR(at.center().x(), 235, 1);
    const QImage& img = dlg->clientImage();
    EXPECT_EQ(QColor(img.pixel(2, 300)), QColor(176, 176, 176));
    EXPECT_EQ(QColor(img.pixel(467, 300)), QColor(176, 176, 176));
    EXPECT_EQ(QColor(img.pixel(qCeil(at.left()) + 2, 5)), QColor(Qt::white));

    // A box grabbed by its bottom-right handle grows with the mouse; its
    // top-left corner stays.
    const auto dragCorner = [&](int index, QPoint by) {
        const lk::Rect r = dlg->ElementRect(index);
        const QPoint corner = dlg->LabelToPreview().map(QPointF(r.right, r.bottom)).toPoint();
        dlg->sendMessage(mouse(lk::msg::kLeftButtonDown, corner));
        lk::WindowMessage move = mouse(lk::msg::kMouseMove, corner + by);
        dlg->sendMessage(move);
        dlg->sendMessage(mouse(lk::msg::kLeftButtonUp, corner + by));
        repaint();
    };
    const int box = dlg->AddDrawnElement(ElementKind::Box);
    repaint();
    const lk::Rect before = dlg->ElementRect(box);
    dragCorner(box, QPoint(30, 20));
    const lk::Rect after = dlg->ElementRect(box);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_NEAR(after.width(), before.width() + 30, 1);
    EXPECT_NEAR(after.height(), before.height() + 20, 1);

    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QString why;
    const std::optional<LabelPicture> picture = markLogo(logo, &why);
    ASSERT_TRUE(picture) << why.toStdString();
    const int logoAt = dlg->AddPictureElement(*picture);
    repaint();
    const lk::Rect small = dlg->ElementRect(logoAt);
    dragCorner(logoAt, QPoint(20, 0));
    const lk::Rect large = dlg->ElementRect(logoAt);
    EXPECT_EQ(large.left, small.left);
    EXPECT_NEAR(large.width(), small.width() + 20, 1);
    EXPECT_NEAR(static_cast<double>(large.width()) / large.height(), 2.0, 0.05);
    // Dragged past the label's edge: as large as fits, still 2:1.
    dragCorner(logoAt, QPoint(300, 0));
    const lk::Rect held = dlg->ElementRect(logoAt);
    EXPECT_NEAR(held.right, dlg->LabelArea().width(), 1);
    EXPECT_NEAR(static_cast<double>(held.width()) / held.height(), 2.0, 0.05);
}

// The mark's paper is the one the print dialog opens on; another chosen
// there is the one this print uses, and the mark keeps its own.
TEST_F(LabelContentTest, ThePrintDialogOpensOnTheMarksPaperAndAnotherIsForThisPrintOnly) {
    dlg->NewBlankMark(*paperFromText(QStringLiteral("A6")));
    dlg->DeleteElement(dlg->NumberIndex());
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("CTN {n}"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("1"));
    struct Case { const char* name; std::optional<QPageSize> chosen; QSize pageMm; };
    const Case cases[] = {
        {"the mark's paper", std::nullopt, {105, 148}},
        {"A5 chosen in the dialog", QPageSize(QPageSize::A5), {148, 210}},
        {"the mark's paper again", std::nullopt, {105, 148}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = cwd.filePath(QStringLiteral("paper.pdf"));
        QFile::remove(pdf);
        QSizeF offered;
        dialogs.printer = [&](QPrinter& p) {
            offered = p.pageLayout().pageSize().size(QPageSize::Millimeter);
            if (c.chosen) p.setPageSize(*c.chosen);
            p.setOutputFileName(pdf);
            return true;
        };
        dlg->sendCommand(ctl::kPrint);
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && QFile::exists(pdf); }, 60000))
            << (dialogs.messages.empty() ? std::string() : dialogs.messages.back().text.toStdString());
        settle(20);
        EXPECT_NEAR(offered.width(), 105, 0.5);
        EXPECT_NEAR(offered.height(), 148, 0.5);
        // A pixel a millimetre.
        const std::vector<QImage> pages = pdfPages(pdf, 25.4);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].width(), c.pageMm.width(), 1);
        EXPECT_NEAR(pages[0].height(), c.pageMm.height(), 1);
        EXPECT_EQ(dlg->m_mark.paper, paperFromText(QStringLiteral("A6")));
    }
}

// A new element goes where it covers no other one: the label is scanned row
// by row from a tenth in; with no room left, a step below and right of the
// last element, held inside the label.
TEST(ElementPlacement, ANewElementGoesWhereItCoversNoOther) {
    const QSize label(470, 665);
    struct Case { const char* name; std::vector<QRect> taken; QSize size; std::optional<QPoint> last; QPoint at; };
    const Case cases[] = {
        {"an empty label: a tenth in", {}, {100, 40}, std::nullopt, {47, 67}},
        {"the first place taken: the next along the row", {QRect(47, 67, 60, 30)}, {100, 40}, std::nullopt, {118, 67}},
        {"a row taken: the next row", {QRect(0, 60, 470, 60)}, {100, 40}, std::nullopt, {47, 133}},
        {"the rest taken: the left margin", {QRect(47, 0, 423, 665)}, {40, 40}, std::nullopt, {0, 67}},
        {"no room: below and right of the last", {QRect(0, 0, 470, 665)}, {100, 40}, QPoint(200, 300), {220, 320}},
        {"no room near the corner: held inside", {QRect(0, 0, 470, 665)}, {100, 40}, QPoint(460, 650), {370, 625}},
        {"larger than the label: its corner", {}, {900, 900}, std::nullopt, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(freePlace(c.taken, c.size, label, c.last), c.at) << c.name;

    // No room left: the step below the last element never lands on a barcode.
    const QRect bars(100, 250, 300, 120);
    struct Last { const char* name; QPoint last; QPoint at; };
    const Last lasts[] = {
        {"the step clear of the barcode", QPoint(200, 500), {220, 520}},
        {"the step on the barcode: the first place clear of it", QPoint(200, 260), {47, 67}},
    };
    for (const Last& c : lasts)
        EXPECT_EQ(freePlace({QRect(0, 0, 470, 665), bars}, {100, 40}, label, c.last, {bars}), c.at) << c.name;
}

// A text is measured with every carton's values while it is edited: the
// first carton whose text passes the label's edge is said in red under it,
// as 打印 would refuse it, and its frame in the preview is red.
TEST_F(LabelContentTest, ATextThatWillPassTheEdgeIsSaidWhileItIsEdited) {
    const QString csv = cwd.filePath(QStringLiteral("colours.csv"));
    writeTestFile(csv, "箱号,颜色\n1-10,RED\n11,GREY MELANGE\n12,RED\n");
    ASSERT_EQ(dlg->LoadPackingList(csv), QString());
    CLabelContentDlg content(*dlg);
    content.create();
    const int text = dlg->AddTextElement();
    texts()[0]->xRatio = 0.55;
    texts()[0]->heightRatio = 60.0 / 665;
    static_cast<QPlainTextEdit*>(content.control(content::kTemplate))->setPlainText(QStringLiteral("{颜色}"));
    EXPECT_EQ(content.controlText(content::kFieldProblems), QStringLiteral("在箱号 11（GREY MELANGE）会超出标签边缘"));
    const std::optional<JobRefusal> refused = jobRefusal(dlg->LabelJob());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->carton, 11);
    repaint();
    const auto frameTop = [&] {
        const QRect r = dlg->LabelToPreview().mapRect(dlg->ElementRect(text).toQRect()).adjusted(-1, -1, 0, 0);
        return dlg->clientImage().pixel(r.left() + 3, r.top());
    };
    EXPECT_TRUE(isColor(frameTop(), QColor(0xE0, 0, 0))) << std::hex << frameTop();

    // Moved left it fits every carton: the line goes, the frame is blue again.
    texts()[0]->xRatio = 0.05;
    dlg->ElementChanged(text);
    repaint();
    EXPECT_EQ(content.controlText(content::kFieldProblems), QString());
    EXPECT_FALSE(isColor(frameTop(), QColor(0xE0, 0, 0)));
}

// A frame around the whole label takes its outline only: a new element goes
// inside it as on a bare label, and one added later goes clear of the first.
TEST_F(LabelContentTest, AFrameAroundTheLabelLeavesItsInsideFree) {
    dlg->NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
    dlg->DeleteElement(dlg->NumberIndex());
    const int frame = dlg->AddDrawnElement(ElementKind::Box);
    auto& box = std::get<BoxElement>(dlg->Element(frame));  // before any other element is added
    box.xRatio = 0.02;
    box.yRatio = 0.02;
    box.widthRatio = 0.96;
    box.heightRatio = 0.96;
    const int first = dlg->AddTextElement();
    const lk::Rect at = dlg->ElementRect(first);
    EXPECT_NEAR(at.left, dlg->LabelArea().width() / 10, 1);
    EXPECT_NEAR(at.top, dlg->LabelArea().height() / 10, 1);
    const int second = dlg->AddTextElement();
    EXPECT_FALSE(dlg->ElementRect(second).toQRect().intersects(at.toQRect()));
}

// LibreOffice takes seconds over a spreadsheet: the window reads it on a
// worker under the busy notice, starts nothing else meanwhile, and takes the
// list (or says why not) when it is done; a mark whose list is a workbook
// opens then.
TEST_F(LabelContentTest, ASpreadsheetListIsReadOnAWorkerUnderTheBusyNotice) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    const QString good = cwd.filePath(QStringLiteral("list.xlsx"));
    const QString zero = cwd.filePath(QStringLiteral("zero.xlsx"));
    writeTestFile(good, packingListXlsx(6, QStringLiteral("PO-X")));
    writeTestFile(zero, packingListXlsx(0, QStringLiteral("PO-X")));
    CLabelContentDlg content(*dlg);
    content.create();
    const auto reading = [&] { return dlg->m_work.running() == WorkOwner::Work::PackingList; };

    dialogs.files = {good};
    content.button(content::kChoosePackingList)->click();
    ASSERT_TRUE(reading());
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("正在读取装箱单…"));
    for (int id : {content::kChoosePackingList, content::kOpenMark, content::kSaveMark})
        EXPECT_FALSE(content.isControlEnabled(id)) << id;
    for (int id : {ctl::kImportFile, ctl::kPrint, ctl::kSheetPreview}) EXPECT_FALSE(dlg->isControlEnabled(id)) << id;
    EXPECT_TRUE(dlg->timerRunning(kBusyTimerId));
    ASSERT_TRUE(waitFor([&] { return !reading(); }, 120000));
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：6 行，共 6 箱（1–6）"));
    EXPECT_EQ(dlg->listCount(ctl::kRangeTo), 6);
    EXPECT_FALSE(dlg->timerRunning(kBusyTimerId));
    for (int id : {content::kChoosePackingList, content::kClearPackingList, content::kOpenMark, content::kSaveMark})
        EXPECT_TRUE(content.isControlEnabled(id)) << id;
    for (int id : {ctl::kImportFile, ctl::kPrint, ctl::kSheetPreview}) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;

    // A workbook without cartons: said, and the list before stays.
    dialogs.messages.clear();
    dialogs.files = {zero};
    content.button(content::kChoosePackingList)->click();
    ASSERT_TRUE(waitFor([&] { return !reading(); }, 120000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(QStringLiteral("装箱单第 1 行的表头下面没有箱号")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：6 行，共 6 箱（1–6）"));

    // A mark with a workbook for its list opens once the list is read.
    dlg->ClearPackingList();
    Mark mark;
    mark.designJpeg = [] {
        QFile f(ImportRequest.pagePicturePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    mark.elements.push_back(NumberElement{});
    mark.from = 2;
    mark.to = 5;
    mark.dataFile = good;
    const QString path = cwd.filePath(QStringLiteral("list-mark.larkspan"));
    ASSERT_EQ(writeMarkFile(path, mark), QString());
    ASSERT_TRUE(dlg->OpenMarkFile(path));
    EXPECT_TRUE(reading());
    EXPECT_EQ(dlg->m_packingList, nullptr);
    ASSERT_TRUE(waitFor([&] { return !reading(); }, 120000));
    ASSERT_NE(dlg->m_packingList, nullptr);
    EXPECT_EQ(dlg->m_packingListPath, good);
    EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("2"));
    EXPECT_EQ(dlg->controlText(ctl::kRangeTo), QStringLiteral("5"));
    EXPECT_EQ(content.controlText(content::kPackingList), QStringLiteral("装箱单：6 行，共 6 箱（1–6）"));

    // Saved with the start range (1 to 10), the same mark prints its list whole.
    mark.from = 1;
    mark.to = 10;
    ASSERT_EQ(writeMarkFile(path, mark), QString());
    ASSERT_TRUE(dlg->OpenMarkFile(path));
    ASSERT_TRUE(waitFor([&] { return !reading(); }, 120000));
    EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("1"));
    EXPECT_EQ(dlg->controlText(ctl::kRangeTo), QStringLiteral("6"));
}

TEST_F(LabelContentTest, TheBarcodeDialogAddsEditsAndDeletesBarcodesAndRefusesWhatMakesNoSscc) {
    CLabelContentDlg content(*dlg);
    content.create();
    EXPECT_FALSE(content.isControlEnabled(content::kEditBarcode));

    // A GS1-128 with an SSCC: the kind proposes its data and box; every
    // refusal keeps the dialog open and adds nothing.
    inBarcodeDialog(content, content::kAddBarcode, [&](CBarcodeDlg& d) {
        EXPECT_EQ(d.listCount(barcode::kKind), 4);
        EXPECT_EQ(d.controlText(barcode::kKind), QStringLiteral("Code 128"));
        EXPECT_FALSE(d.isControlEnabled(barcode::kPrefix));
        chooseKind(d, 1);
        EXPECT_EQ(d.controlText(barcode::kKind), QStringLiteral("GS1-128（SSCC）"));
        EXPECT_EQ(d.controlText(barcode::kData), QStringLiteral("(00){SSCC}"));
        EXPECT_EQ(d.controlValue(barcode::kWidth), 300);
        EXPECT_EQ(d.controlValue(barcode::kHeight), 90);
        EXPECT_TRUE(d.isControlEnabled(barcode::kPrefix));
        for (const std::string& overlap : dialogOverlaps(d)) ADD_FAILURE() << overlap;

        struct Case { QString data, extension, prefix, message; };
        const QString badPrefix = QStringLiteral("SSCC 的厂商识别代码必须是 7 到 10 位数字。");
        const QString badExtension = QStringLiteral("SSCC 的扩展位必须是 0 到 9 之间的一位数字。");
        const Case cases[] = {
            {QStringLiteral("(00){SSCC}"), QStringLiteral("0"), QStringLiteral("690123"), badPrefix},
            {QStringLiteral("(00){SSCC}"), QStringLiteral("0"), QStringLiteral("69012345678"), badPrefix},
            {QStringLiteral("(00){SSCC}"), QStringLiteral("0"), QStringLiteral("69O1234"), badPrefix},
            {QStringLiteral("(00){SSCC}"), QStringLiteral("0"), QStringLiteral("６９０１２３４"), badPrefix},
            {QStringLiteral("(00){SSCC}"), QStringLiteral("x"), QStringLiteral("6901234"), badExtension},
            {QStringLiteral("(00){SSCC}"), QString(), QStringLiteral("6901234"), badExtension},
            {QStringLiteral("  "), QStringLiteral("0"), QStringLiteral("6901234"), QStringLiteral("请输入条码内容。")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.prefix.toStdString() + " / " + c.extension.toStdString());
            dialogs.messages.clear();
            d.setControlText(barcode::kData, c.data);
            d.setControlText(barcode::kExtension, c.extension);
            d.setControlText(barcode::kPrefix, c.prefix);
            d.button(lk::kIdOk)->click();
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, c.message);
            EXPECT_FALSE(d.ended());
        }
        dialogs.messages.clear();
        d.setControlText(barcode::kData, QStringLiteral("(00){SSCC"));
        d.button(lk::kIdOk)->click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("条码内容无法读取："))) << dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(barcodes().empty());

        d.setControlText(barcode::kData, QStringLiteral("(00){SSCC}"));
        d.setControlText(barcode::kExtension, QStringLiteral("3"));
        d.setControlText(barcode::kPrefix, QStringLiteral("6901234"));
        d.setChecked(barcode::kText, true);
        d.show();
        settle(50);
        saveScreenshot(d.grab().toImage(), "barcode-dialog.png");
        d.button(lk::kIdOk)->click();
    });
    ASSERT_EQ(barcodes().size(), 1u);
    const BarcodeElement& added = *barcodes()[0];
    EXPECT_EQ(added.symbology, BarcodeSymbology::Gs1_128);
    EXPECT_EQ(added.data, QStringLiteral("(00){SSCC}"));
    EXPECT_EQ(added.sscc, (lk::SsccDefinition{3, QStringLiteral("6901234")}));
    EXPECT_TRUE(added.humanReadable);
    EXPECT_EQ(dlg->ElementRect(1).toQRect(), QRect(47, 67, 300, 90));
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_EQ(content.listEntry(content::kElements, 1), QStringLiteral("条码（GS1-128（SSCC））：(00){SSCC}"));
    EXPECT_TRUE(content.isControlEnabled(content::kEditBarcode));
    EXPECT_TRUE(content.isControlEnabled(content::kDelete));
    EXPECT_FALSE(content.isControlEnabled(content::kTemplate));
    EXPECT_EQ(barcodesOf(dlg->LabelJob().elements), barcodesOf(dlg->m_mark.elements));

    // A text added after it goes on top, last in the drawing order.
    content.button(content::kAddText)->click();
    ASSERT_EQ(content.listCount(content::kElements), 3);
    EXPECT_EQ(content.listEntry(content::kElements, 2), QStringLiteral("文字：文字"));
    content.setListSelection(content::kElements, 1);
    content.sendCommand(content::kElements, lk::notify::kSelectionChanged);
    ASSERT_EQ(dlg->m_selectedElement, 1);

    // Edited into a QR code: the GS1 proposals give way to the QR's, what is
    // typed stays, and a box grown past the right edge is moved inside.
    inBarcodeDialog(content, content::kEditBarcode, [&](CBarcodeDlg& d) {
        EXPECT_EQ(d.controlText(barcode::kPrefix), QStringLiteral("6901234"));
        EXPECT_EQ(d.controlValue(barcode::kWidth), 300);
        chooseKind(d, 2);
        EXPECT_EQ(d.controlText(barcode::kData), QStringLiteral("{n}"));
        EXPECT_EQ(d.controlValue(barcode::kWidth), 120);
        EXPECT_FALSE(d.isControlEnabled(barcode::kPrefix));
        EXPECT_FALSE(d.isControlEnabled(barcode::kText));
        d.setControlText(barcode::kData, QStringLiteral("C/NO. {n}/{N}"));
        d.setControlValue(barcode::kWidth, 460);
        d.setControlValue(barcode::kHeight, 200);
        chooseKind(d, 3);  // Data Matrix: the typed data and box stay
        EXPECT_EQ(d.controlText(barcode::kData), QStringLiteral("C/NO. {n}/{N}"));
        EXPECT_EQ(d.controlValue(barcode::kWidth), 460);
        chooseKind(d, 2);
        d.button(lk::kIdOk)->click();
    });
    ASSERT_EQ(barcodes().size(), 1u);
    EXPECT_EQ(barcodes()[0]->symbology, BarcodeSymbology::Qr);
    EXPECT_EQ(barcodes()[0]->data, QStringLiteral("C/NO. {n}/{N}"));
    EXPECT_EQ(barcodes()[0]->sscc, std::nullopt);
    EXPECT_FALSE(barcodes()[0]->humanReadable);
    EXPECT_EQ(dlg->ElementRect(1).toQRect(), QRect(10, 67, 460, 200));
    EXPECT_EQ(content.listEntry(content::kElements, 1), QStringLiteral("条码（QR 码）：C/NO. {n}/{N}"));

    // Cancel changes nothing; 删除 removes the barcode and keeps the text.
    inBarcodeDialog(content, content::kEditBarcode, [&](CBarcodeDlg& d) {
        d.setControlText(barcode::kData, QStringLiteral("X"));
        d.button(lk::kIdCancel)->click();
    });
    EXPECT_EQ(barcodes()[0]->data, QStringLiteral("C/NO. {n}/{N}"));
    content.button(content::kDelete)->click();
    EXPECT_TRUE(barcodes().empty());
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(content.listCount(content::kElements), 2);
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_FALSE(content.isControlEnabled(content::kEditBarcode));

    // GS1 data without {SSCC} and without a prefix needs no SSCC.
    inBarcodeDialog(content, content::kAddBarcode, [&](CBarcodeDlg& d) {
        chooseKind(d, 1);
        d.setControlText(barcode::kData, QStringLiteral("(02)06901234000016(37){n}"));
        d.button(lk::kIdOk)->click();
    });
    ASSERT_EQ(barcodes().size(), 1u);
    EXPECT_EQ(barcodes()[0]->symbology, BarcodeSymbology::Gs1_128);
    EXPECT_EQ(barcodes()[0]->sscc, std::nullopt);
}

TEST_F(LabelContentTest, ABarcodeIsSelectedAndDraggedByItsBoxOverTheTextsAndHeldInsideThePreview) {
    // A text under the barcode's box: the barcode is on top.
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO: 4711"));
    texts()[0]->xRatio = 0.2;
    texts()[0]->yRatio = 0.2;
    BarcodeElement qr;
    qr.symbology = BarcodeSymbology::Qr;
    qr.data = QStringLiteral("{n}");
    qr.xRatio = 0.1;
    qr.yRatio = 0.1;
    qr.widthRatio = 120.0 / 470;
    qr.heightRatio = 120.0 / 665;
    const int index = dlg->AddBarcodeElement(qr);
    ASSERT_EQ(index, 2);
    dlg->SelectElement(0);
    repaint();
    const lk::Rect box = dlg->ElementRect(2);
    EXPECT_EQ(box.toQRect(), QRect(47, 67, 120, 120));
    EXPECT_EQ(dlg->ElementAt(QPoint(box.left, box.top)), 2);           // its quiet corner is in its box
    EXPECT_EQ(dlg->ElementAt(QPoint(box.right - 1, box.bottom - 1)), 2);
    EXPECT_EQ(dlg->ElementAt(dlg->ElementRect(1).toQRect().center()), 2);  // over the text
    EXPECT_NE(dlg->ElementAt(QPoint(box.right, box.top)), 2);

    const QPoint inside(box.left + 3, box.top + 3);
    lk::WindowMessage down = mouse(lk::msg::kLeftButtonDown, inside);
    dlg->sendMessage(down);
    EXPECT_EQ(dlg->m_selectedElement, 2);
    // The look controls keep to the number while a barcode is selected.
    EXPECT_EQ(dlg->controlText(ctl::kFontSize), QStringLiteral("50"));
    pick(*dlg, ctl::kFontSize, QStringLiteral("40"));
    repaint();
    EXPECT_EQ(dlg->Number()->size, 40);
    EXPECT_NEAR(texts()[0]->heightRatio * 665, 30, 1e-9);

    lk::WindowMessage move = mouse(lk::msg::kMouseMove, inside + QPoint(100, 150));
    dlg->sendMessage(move);
    EXPECT_EQ(dlg->ElementRect(2).toQRect(), QRect(147, 217, 120, 120));
    move.point = QPoint(-500, 2000);
    dlg->sendMessage(move);
    lk::WindowMessage up = mouse(lk::msg::kLeftButtonUp, move.point);
    dlg->sendMessage(up);
    repaint();
    EXPECT_EQ(dlg->ElementRect(2).toQRect(), QRect(0, 545, 120, 120));
    EXPECT_EQ(barcodes()[0]->widthRatio, 120.0 / 470);
    EXPECT_FALSE(dlg->hasMouseCapture());
    // Its dotted frame shows where it was dropped; the text and the number stay.
    EXPECT_FALSE(inkBounds(dlg->clientImage(), QRect(0, 544, 120, 1), isFrameBlue).isEmpty());
    EXPECT_TRUE(inkBounds(dlg->clientImage(), QRect(47, 66, 120, 1), isFrameBlue).isEmpty());
    EXPECT_EQ(texts()[0]->xRatio, 0.2);
    EXPECT_EQ(dlg->NumberRect().left, 235);
}

TEST_F(LabelContentTest, AClickSelectsATextTheControlsFollowItAndADragMovesItInsideThePreview) {
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("PO: 4711"));
    dlg->SelectElement(0);
    repaint();
    // The number's frame shows while there is more than the number.
    const QImage& img = dlg->clientImage();
    EXPECT_TRUE(isFrameBlue(img.pixel(frameOf(dlg->NumberRect()).topLeft() + QPoint(0, 0))) ||
                isFrameBlue(img.pixel(frameOf(dlg->NumberRect()).topLeft() + QPoint(1, 0))));

    const lk::Rect text = dlg->ElementRect(1);
    const QPoint inside(text.left + 5, text.top + 5);
    lk::WindowMessage down = mouse(lk::msg::kLeftButtonDown, inside);
    dlg->sendMessage(down);
    EXPECT_EQ(dlg->m_selectedElement, 1);
    EXPECT_EQ(dlg->controlText(ctl::kFontSize), QStringLiteral("30"));
    // The size list now sizes the text; the number keeps its own.
    pick(*dlg, ctl::kFontSize, QStringLiteral("40"));
    EXPECT_NEAR(texts()[0]->heightRatio * 665, 40, 1e-9);
    EXPECT_EQ(dlg->Number()->size, 50);

    // Dragged by 100, 150; then far past the bottom right: held inside.
    lk::WindowMessage move = mouse(lk::msg::kMouseMove, inside + QPoint(100, 150));
    dlg->sendMessage(move);
    const lk::Rect moved = dlg->ElementRect(1);
    EXPECT_EQ(moved.left, text.left + 100);
    EXPECT_EQ(moved.top, text.top + 150);
    move.point = QPoint(2000, 2000);
    dlg->sendMessage(move);
    lk::WindowMessage up = mouse(lk::msg::kLeftButtonUp, move.point);
    dlg->sendMessage(up);
    repaint();
    const lk::Rect held = dlg->ElementRect(1);
    EXPECT_EQ(held.right, 470);
    EXPECT_EQ(held.bottom, 665);
    EXPECT_FALSE(dlg->hasMouseCapture());
    // Drawn there, inside its dotted frame; the number is unmoved.
    const QRect ink = inkBounds(dlg->clientImage(), QRect(0, 400, 470, 265), isBlackInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(held.toQRect().contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_EQ(dlg->NumberRect().left, 235);

    // An import selects the number again.
    dlg->m_work.start(WorkOwner::Work::Import);
    lk::WindowMessage done;
    done.id = WM_IMPORT_DONE;
    dlg->sendMessage(done);
    EXPECT_EQ(dlg->m_selectedElement, 0);
    EXPECT_EQ(dlg->controlText(ctl::kFontSize), QStringLiteral("50"));
}

// A number or a text resized by a corner handle: while the mouse moves its
// frame grows from the corner across from the one grabbed; once the mouse
// rests, and once it is released, the preview shows it exactly as one given
// that size directly, in the same place, with the same stored element.
TEST_F(LabelContentTest, ATextResizedByACornerEndsAsOneGivenThatSizeDirectly) {
    const int text = dlg->AddTextElement();
    dlg->SetTextTemplate(text, QStringLiteral("PO: {n} 第 1 行"));
    texts()[0]->xRatio = 0.3;
    texts()[0]->yRatio = 0.45;
    dlg->Number()->xRatio = 0.2;
    dlg->Number()->yRatio = 0.2;
    const std::vector<LabelElement> start = dlg->m_mark.elements;
    const QRect preview(0, 0, dlg->m_previewWidth, dlg->m_previewHeight);
    const auto sizeOf = [&](int index) {
        if (const NumberElement* n = dlg->ElementAs<NumberElement>(index)) return n->size;
        return static_cast<int>(std::lround(dlg->ElementAs<TextElement>(index)->heightRatio * 665));
    };
    struct Case {
        const char* name;
        int element;
        int corner;  // 0 top-left, 2 bottom-right, 3 bottom-left
        QPoint by;
    };
    const Case cases[] = {
        {"a text grown by its bottom-right corner", text, 2, {0, 70}},
        {"a text shrunk by its bottom-right corner", text, 2, {0, -14}},
        {"a text grown by its top-left corner", text, 0, {-10, -20}},
        {"the number grown by its bottom-left corner", 0, 3, {0, 40}},
    };
    for (const Case& c : cases) {
        for (const bool rests : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(rests ? "resting before the release" : "released at once");
            dlg->m_mark.elements = start;
            dlg->SelectElement(c.element);
            repaint();
            const lk::Rect r = dlg->ElementRect(c.element);
            const QPoint corner(c.corner == 0 || c.corner == 3 ? r.left : r.right, c.corner < 2 ? r.top : r.bottom);
            const QPoint grab = dlg->LabelToPreview().map(corner);
            const int before = sizeOf(c.element);
            dlg->sendMessage(mouse(lk::msg::kLeftButtonDown, grab));
            ASSERT_TRUE(dlg->m_dragging);
            for (int step = 1; step <= 3; ++step) {
                dlg->sendMessage(mouse(lk::msg::kMouseMove, grab + c.by * step / 3));
                // The frame keeps the corner across from the one grabbed.
                const lk::Rect now = dlg->ElementRect(c.element);
                EXPECT_EQ(c.corner == 2 ? now.left : now.right, c.corner == 2 ? r.left : r.right) << step;
                EXPECT_EQ(c.corner == 0 ? now.bottom : now.top, c.corner == 0 ? r.bottom : r.top) << step;
            }
            QImage rested;
            if (rests) {
                lk::WindowMessage tick;
                tick.id = lk::msg::kTimer;
                tick.wParam = kResizePauseTimerId;
                dlg->sendMessage(tick);
                rested = dlg->clientImage().copy(preview);
            }
            dlg->sendMessage(mouse(lk::msg::kLeftButtonUp, grab + c.by));
            repaint();
            const QImage released = dlg->clientImage().copy(preview);
            const int size = sizeOf(c.element);
            EXPECT_NE(size, before);
            const std::vector<LabelElement> resized = dlg->m_mark.elements;
            const lk::Rect end = dlg->ElementRect(c.element);

            // The same element given that size directly, its fixed corner where it was.
            dlg->m_mark.elements = start;
            if (NumberElement* n = dlg->ElementAs<NumberElement>(c.element)) n->size = size;
            else dlg->ElementAs<TextElement>(c.element)->heightRatio = size / 665.0;
            repaint();
            const lk::Rect sized = dlg->ElementRect(c.element);
            if (c.corner != 2)
                dlg->MoveElementTo(c.element, r.right - sized.width(),
                                   c.corner == 0 ? r.bottom - sized.height() : r.top);
            repaint();
            EXPECT_TRUE(resized == dlg->m_mark.elements);
            EXPECT_EQ(end.toQRect(), dlg->ElementRect(c.element).toQRect());
            const QImage direct = dlg->clientImage().copy(preview);
            EXPECT_TRUE(released == direct);
            if (rests) {
                EXPECT_TRUE(rested == direct);
            }
        }
    }
}

TEST_F(LabelContentTest, AMarkSavedAndOpenedAgainGivesTheSameSheets) {
    addTextsAndList();
    dlg->setListSelection(ctl::kRangeFrom, 1);  // 2 to 6
    dlg->setChecked(ctl::kTwoPerSheet, true);
    dlg->setChecked(ctl::kOnePerSheet, false);
    dlg->m_mark.numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    texts()[0]->fontColor = 0x0000FF;
    const std::vector<QImage> before = sheets();
    ASSERT_EQ(before.size(), 3u);

    const QString path = cwd.filePath(QStringLiteral("mark.larkspan"));
    dialogs.saveFiles = {cwd.filePath(QStringLiteral("mark"))};
    dlg->SaveMark();
    EXPECT_EQ(dialogs.saveFilters, std::vector<QString>{QStringLiteral("唛头文件|*.larkspan||")});
    ASSERT_TRUE(QFile::exists(path));
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(countOf(read.mark.elements, ElementKind::Text), 2);

    // Everything changed, then the mark opened: the same sheets, pixel for pixel.
    dlg->ClearPackingList();
    dlg->DeleteElement(1);
    dlg->m_mark.numberFormat = {};
    dlg->PlaceNumber(10, dlg->NumberRect().top);
    QFile::remove(ImportRequest.pagePicturePath);
    dialogs.files = {path};
    dialogs.answers = {lk::MessageAnswer::Discard};  // the changes are dropped
    dlg->OpenMark();
    repaint();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("唛头已修改，是否保存？"));
    dialogs.messages.clear();
    EXPECT_EQ(texts().size(), 2u);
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
    EXPECT_EQ(texts().size(), 2u);
    const std::vector<QImage> still = sheets();
    for (std::size_t i = 0; i < still.size(); ++i) EXPECT_TRUE(still[i] == before[i]) << "sheet " << i;

    // The print dialog proposes the run's PDF file; the number moved where
    // "C/NO. 006/6" fits changes the mark, so its name is not used until saved.
    { const lk::Rect held = dlg->NumberRectInPreview(10, 300); dlg->PlaceNumber(held.left, held.top); }
    dlg->sendCommand(ctl::kPrint);
    ASSERT_TRUE(waitFor([&] { return dialogs.printDialogs > 0 && lk::runningWorkers() == 0; }))
        << (dialogs.messages.empty() ? std::string() : dialogs.messages.back().text.toStdString());
    settle(50);
    ASSERT_FALSE(dialogs.proposedPdfFiles.empty());
    EXPECT_EQ(QFileInfo(dialogs.proposedPdfFiles.back()).fileName(), QStringLiteral("唛头_2-6.pdf"));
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
        dlg->m_mark.cutLines = true;
        dlg->m_reprintText = c.reprint;
        dlg->m_mark.startAt = c.startAt;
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
    mark.elements = {NumberElement{}};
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

TEST_F(LabelContentTest, ABarcodeAddedInTheDialogIsSavedInTheMarkAndOpenedAgain) {
    addTextsAndList();
    CLabelContentDlg content(*dlg);
    content.create();
    inBarcodeDialog(content, content::kAddBarcode, [&](CBarcodeDlg& d) {
        chooseKind(d, 1);
        d.setControlText(barcode::kExtension, QStringLiteral("0"));
        d.setControlText(barcode::kPrefix, QStringLiteral("6901234"));
        d.setChecked(barcode::kText, true);
        d.button(lk::kIdOk)->click();
    });
    ASSERT_EQ(barcodes().size(), 1u);
    barcodes()[0]->yRatio = 0.85;
    const std::vector<BarcodeElement> made = barcodesOf(dlg->m_mark.elements);
    const std::vector<QImage> before = sheets();

    const QString path = cwd.filePath(QStringLiteral("sscc.larkspan"));
    dialogs.saveFiles = {path};
    dlg->SaveMark();
    const MarkReadResult read = readMarkFile(path);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(barcodesOf(read.mark.elements).size(), 1u);
    EXPECT_EQ(barcodesOf(read.mark.elements)[0], made[0]);

    // Deleted, then the mark opened: the barcode, its job and the sheets are back.
    dlg->DeleteElement(3);
    EXPECT_TRUE(barcodesOf(dlg->LabelJob().elements).empty());
    dialogs.files = {path};
    dialogs.answers = {lk::MessageAnswer::Discard};  // the deletion is dropped
    dlg->OpenMark();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("唛头已修改，是否保存？"));
    dialogs.messages.clear();
    EXPECT_EQ(barcodesOf(dlg->m_mark.elements), made);
    EXPECT_EQ(barcodesOf(dlg->LabelJob().elements), made);
    EXPECT_EQ(dlg->ElementNames().at(3), QStringLiteral("条码（GS1-128（SSCC））：(00){SSCC}"));
    const std::vector<QImage> after = sheets();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << "sheet " << i;
}

TEST_F(LabelContentTest, ThePreviewShowsTheShownCartonsSymbolsAndPreviewModeStepsThem) {
    addTextsAndList();
    BarcodeElement qr;
    qr.symbology = BarcodeSymbology::Qr;
    qr.data = QStringLiteral("PO {PO} C/NO. {n}/{N}");
    qr.xRatio = 0.6;
    qr.yRatio = 0.05;
    qr.widthRatio = 150.0 / 470;
    qr.heightRatio = 150.0 / 665;
    BarcodeElement sscc;
    sscc.symbology = BarcodeSymbology::Gs1_128;
    sscc.data = QStringLiteral("(00){SSCC}");
    sscc.sscc = lk::SsccDefinition{0, QStringLiteral("6901234")};
    sscc.xRatio = 0.1;
    sscc.yRatio = 0.82;
    sscc.widthRatio = 400.0 / 470;
    sscc.heightRatio = 90.0 / 665;
    const int q = dlg->AddBarcodeElement(qr);
    const int s = dlg->AddBarcodeElement(sscc);
    dlg->SelectElement(0);
    repaint();
    // Each symbol read on its own part of the preview.
    const auto read = [&](int index) {
        return decodedSymbols(dlg->clientImage().copy(dlg->ElementRect(index).toQRect().adjusted(-4, -4, 4, 4)));
    };
    const auto ssccOf = [](int n) {
        return QStringList{QStringLiteral("00") + lk::makeSscc({0, QStringLiteral("6901234")}, n).code};
    };
    EXPECT_EQ(read(q), QStringList{QStringLiteral("PO PO-A C/NO. 1/6")});
    EXPECT_EQ(read(s), ssccOf(1));

    // Preview mode, three steps on: carton 4 of the second row.
    dlg->sendCommand(ctl::kPreview);
    for (int i = 0; i < 3; ++i) dlg->sendCommand(ctl::kNextPage);
    repaint();
    EXPECT_EQ(read(q), QStringList{QStringLiteral("PO PO-B C/NO. 4/6")});
    EXPECT_EQ(read(s), ssccOf(4));
    dlg->sendCommand(ctl::kPreviousPage);
    repaint();
    EXPECT_EQ(read(q), QStringList{QStringLiteral("PO PO-A C/NO. 3/6")});
}

TEST_F(LabelContentTest, PreviewModeStepsThroughTheListsCartonsWithEachCartonsFields) {
    addTextsAndList();
    dlg->sendCommand(ctl::kPreview);
    EXPECT_FALSE(dlg->isControlEnabled(ctl::kLabelContent));
    for (int i = 0; i < 3; ++i) dlg->sendCommand(ctl::kNextPage);
    EXPECT_EQ(dlg->m_previewNumber, 4);
    // The counter counts the list's cartons.
    EXPECT_EQ(dlg->controlText(ctl::kPreviewPosition), QStringLiteral("第 4 / 6 个"));
    EXPECT_EQ(dlg->m_numberText, QStringLiteral("4"));
    const PrintJobRecord job = dlg->LabelJob();
    const LabelStyle style = labelStyle(job, 470, 665);
    // The number is element 0, the first text element 1.
    EXPECT_EQ(textElementLines(std::get<TextElementStyle>(style.elements[1]), cartonContext(style, dlg->ShownCarton())),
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
        {QStringLiteral("{重量}"), 0.1,
         QStringLiteral("第 1 个文字（“{重量}”）：字段 {重量} 在装箱单中没有对应的列；装箱单的列：PO、颜色")},
        {QStringLiteral("PO: {PO}"), 0.9, QStringLiteral("第 1 个文字（“PO: {PO}”）在箱号 1 会超出标签边缘")},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        this->texts()[0]->text = c.text;
        this->texts()[0]->xRatio = c.x;
        const int dialogsBefore = dialogs.printDialogs;
        dlg->sendCommand(ctl::kPrint);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
    }
}

TEST_F(LabelContentTest, PrintRefusesABarcodeThatCannotCarryItsCartonsData) {
    addTextsAndList();
    BarcodeElement code;
    code.data = QStringLiteral("{颜色}");  // Chinese, which Code 128 cannot carry
    code.xRatio = 0.1;
    code.yRatio = 0.3;
    code.widthRatio = 0.6;
    code.heightRatio = 0.1;
    dlg->AddBarcodeElement(code);
    dlg->sendCommand(ctl::kPrint);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("第 1 个条码（Code 128）在箱号 1："))) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dialogs.printDialogs, 0);
}

}  // namespace
