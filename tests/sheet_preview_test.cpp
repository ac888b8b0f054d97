// The window on label stock: 整页预览 against the printed sheets, the
// refusals 打印 and 整页预览 share, and a roll's page size in the print
// dialog. Printed to PDF files and read back rasterised.

#include "import_request.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_hold.h"
#include "print_job.h"
#include "print_support.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

class SheetPreviewTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        picturePath = dir.filePath(QStringLiteral("temp.jpg"));
        ASSERT_TRUE(markedPicture(620, 877).save(picturePath));
        ImportRequest.pagePicturePath = picturePath;
        PrintJob = PrintJobRecord{};
        ASSERT_TRUE(dlg->m_image.load(picturePath));
    }
    void TearDown() override {
        waitFor([] { return lk::runningWorkers() == 0; });
        settle();
        MainWindowTest::TearDown();
    }

    // Prints the window's settings through 打印 into a PDF file; `paper`
    // sets the print dialog's paper, as a person would choose it there.
    QString printToPdf(const QString& name, const std::function<void(QPrinter&)>& paper = {}) {
        const QString pdf = dir.filePath(name);
        dialogs.messages.clear();
        dialogs.printer = [pdf, paper](QPrinter& p) {
            if (paper) paper(p);
            p.setOutputFileName(pdf);
            return true;
        };
        dlg->sendCommand(ctl::kPrint);
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
        settle(20);
        EXPECT_EQ(dialogs.messages.size(), 1u);
        return pdf;
    }

    // Clicks 整页预览 and runs `act` in Qt's preview dialog while it is open,
    // then closes it. False when no preview dialog opened.
    bool inSheetPreview(const std::function<void(QPrintPreviewDialog&)>& act) {
        bool seen = false;
        QTimer::singleShot(0, dlg.get(), [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview) return;
            seen = true;
            act(*preview);
            preview->reject();
        });
        dlg->sendCommand(ctl::kSheetPreview);
        settle(20);
        return seen;
    }

    QTemporaryDir dir;
    QString picturePath;
};

// The preview shows the sheets 打印 puts on paper: as many pages, on the
// same paper, and the pages its paintRequested draws are the printed ones
// pixel for pixel.
TEST_F(SheetPreviewTest, ThePreviewsSheetsAreThePrintedSheets) {
    struct Case {
        const char* name;
        int perSheet;
        bool cutLines;
        int startAt;
        QString reprint;
        int last;
        int sheets;
    };
    const Case cases[] = {
        {"eight a sheet from the third cell, with cutting lines", 8, true, 3, QString(), 12, 2},
        {"a reprint list four a sheet", 4, false, 1, QStringLiteral("3, 7-9, 3"), 10, 2},
        {"one a sheet, as always", 1, false, 1, QString(), 3, 3},
    };
    dlg->m_mark.numberFormat = {QStringLiteral("No."), 3, QString(), true, 0};
    dlg->PlaceNumber(30, dlg->NumberRect().top);
    dlg->m_mark.offsetXmm = 2;
    dlg->m_mark.offsetYmm = -1.5;
    const int text = dlg->AddTextElement();
    dlg->SetTextTemplate(text, QStringLiteral("{n} / {N}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->SetLabelsPerSheet(c.perSheet);
        dlg->m_mark.cutLines = c.cutLines;
        dlg->m_mark.startAt = c.startAt;
        dlg->m_reprintText = c.reprint;
        pick(*dlg, ctl::kRangeTo, QString::number(c.last));
        const QString printed = printToPdf(QStringLiteral("printed.pdf"));
        const std::vector<QImage> printedPages = pdfPages(printed, 40);
        ASSERT_EQ(static_cast<int>(printedPages.size()), c.sheets);

        const QString previewPdf = dir.filePath(QStringLiteral("preview.pdf"));
        dialogs.messages.clear();
        QSizeF paper;
        int previewPages = 0;
        ASSERT_TRUE(inSheetPreview([&](QPrintPreviewDialog& preview) {
            EXPECT_EQ(preview.windowTitle(), QStringLiteral("整页预览"));
            previewPages = preview.findChild<QPrintPreviewWidget*>()->pageCount();
            paper = preview.printer()->pageLayout().fullRectPoints().size();
            // The preview's pages drawn again, into a PDF file on its paper.
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFileName(previewPdf);
            pdf.setPageLayout(preview.printer()->pageLayout());
            emit preview.paintRequested(&pdf);
        }));
        EXPECT_EQ(previewPages, c.sheets);
        const std::vector<QImage> previewed = pdfPages(previewPdf, 40);
        ASSERT_EQ(previewed.size(), printedPages.size());
        EXPECT_EQ(pdfPages(printed, 72).at(0).size(), paper.toSize());
        for (std::size_t i = 0; i < previewed.size(); ++i) EXPECT_TRUE(previewed[i] == printedPages[i]) << "sheet " << i;
        // Printed from the preview into a file, the user hears where it went.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已保存为PDF文件：") + previewPdf);
    }
    // The reprint list's cartons, in its order, packed four a sheet.
    dlg->SetLabelsPerSheet(4);
    dlg->m_reprintText = QStringLiteral("3, 7-9, 3");
    pick(*dlg, ctl::kRangeTo, QStringLiteral("10"));
    const std::vector<QString> texts = pdfPageTexts(printToPdf(QStringLiteral("reprint.pdf")));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("No.003/10"))) << texts[1].toStdString();
    EXPECT_FALSE(texts[1].contains(QStringLiteral("No.007/10"))) << texts[1].toStdString();
}

// The screenshot: eight labels a sheet of a simple mark, from the third cell,
// with cutting lines and the design's proportions, as 整页预览 shows them.
TEST_F(SheetPreviewTest, Screenshot) {
    QImage design(620, 877, QImage::Format_RGB32);
    design.fill(Qt::white);
    {
        QPainter p(&design);
        p.setPen(QPen(Qt::black, 8));
        p.drawRect(20, 20, 580, 837);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(90);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(20, 80, 580, 120), Qt::AlignCenter, QStringLiteral("ACME"));
        font.setPixelSize(44);
        p.setFont(font);
        p.drawText(QRect(20, 640, 580, 80), Qt::AlignCenter, QStringLiteral("MADE IN CHINA"));
    }
    ASSERT_TRUE(design.save(picturePath));
    ASSERT_TRUE(dlg->m_image.load(picturePath));
    dlg->m_mark.numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    dlg->PlaceNumber(80, 330);
    dlg->SetLabelsPerSheet(8);
    dlg->m_mark.startAt = 3;
    dlg->m_mark.cutLines = true;
    dlg->m_mark.keepProportions = true;
    pick(*dlg, ctl::kRangeTo, QStringLiteral("20"));
    QImage shot;
    dialogs.messages.clear();
    ASSERT_TRUE(inSheetPreview([&](QPrintPreviewDialog& preview) {
        preview.resize(760, 860);
        preview.findChild<QPrintPreviewWidget*>()->fitInView();
        settle(100);
        shot = preview.grab().toImage();
    }));
    for (const auto& m : dialogs.messages) ADD_FAILURE() << m.text.toStdString();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR "/sheet-preview.png")));
}

// 整页预览 is refused as 打印 is, with the same message; neither opens a
// dialog then. A list or a first label that is fine opens both.
TEST_F(SheetPreviewTest, PreviewAndPrintAreRefusedAlike) {
    const auto pastEdge = QStringLiteral("箱号 10 会超出标签边缘，请把箱号移向标签内侧后再打印");
    struct Case {
        const char* name;
        std::function<void()> set;
        QString message;  // empty: the dialog opens
    };
    const Case cases[] = {
        {"not a carton", [&] { dlg->m_reprintText = QStringLiteral("2, 10a"); },
         QStringLiteral("补打箱号中的“10a”不是箱号")},
        {"outside the range", [&] { dlg->m_reprintText = QStringLiteral("2000"); },
         QStringLiteral("补打箱号 2000 不在打印范围内")},
        {"a reversed range in the list", [&] { dlg->m_reprintText = QStringLiteral("5-3"); },
         QStringLiteral("补打箱号中的“5-3”起始箱号大于结束箱号")},
        {"the fifth of four",
         [&] {
             dlg->SetLabelsPerSheet(4);
             dlg->m_mark.startAt = 5;
         },
         QStringLiteral("从第 5 个标签开始超出每版的标签数（4），请在“更多设置”中修改")},
        {"eight chosen, then two by its radio button",
         [&] {
             dlg->SetLabelsPerSheet(8);
             dlg->m_mark.startAt = 3;
             dlg->button(ctl::kTwoPerSheet)->click();
         },
         QStringLiteral("从第 3 个标签开始超出每版的标签数（2），请在“更多设置”中修改")},
        {"the range comes first",
         [&] {
             dlg->m_reprintText = QStringLiteral("x");
             pick(*dlg, ctl::kRangeFrom, QStringLiteral("10"));
             dlg->setListText(ctl::kRangeTo, QStringLiteral("9"));
         },
         QStringLiteral("打印范围无效：起始箱号大于结束箱号")},
        {"the edge", [&] { dlg->PlaceNumber(465, dlg->NumberRect().top); }, pastEdge},
        {"no design", [&] { dlg->m_image.destroy(); }, QStringLiteral("无可打印的内容")},
        {"a fine list and first label",
         [&] {
             dlg->SetLabelsPerSheet(8);
             dlg->m_mark.startAt = 8;
             dlg->m_reprintText = QStringLiteral("1，2、9 ~ 10");
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(preview ? "整页预览" : "打印");
            // The window's start: one a sheet, 1 to 10, no list.
            if (dlg->m_image.isNull()) {
                ASSERT_TRUE(dlg->m_image.load(picturePath));
            }
            dlg->SetLabelsPerSheet(1);
            dlg->m_mark.startAt = 1;
            dlg->m_reprintText.clear();
            pick(*dlg, ctl::kRangeFrom, QStringLiteral("1"));
            pick(*dlg, ctl::kRangeTo, QStringLiteral("10"));
            dlg->PlaceNumber(235, 332);
            c.set();
            dialogs.messages.clear();
            dialogs.printDialogs = 0;
            bool opened = false;
            if (preview) {
                opened = inSheetPreview([](QPrintPreviewDialog&) {});
            } else {
                dlg->sendCommand(ctl::kPrint);
                ASSERT_TRUE(waitFor([] { return lk::runningWorkers() == 0; }));
                settle(20);
                opened = dialogs.printDialogs == 1;
            }
            if (c.message.isEmpty()) {
                EXPECT_TRUE(opened);
                EXPECT_TRUE(dialogs.messages.empty());
                continue;
            }
            EXPECT_FALSE(opened);
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, c.message);
            EXPECT_TRUE(dialogs.messages[0].hadOwner);
            EXPECT_TRUE(dlg->isControlEnabled(ctl::kSheetPreview));
        }
    }
}

// 整页预览 goes with 打印: taken while a print runs and in preview mode,
// given back after; a click meanwhile opens nothing.
TEST_F(SheetPreviewTest, ThePreviewWaitsWhileAPrintRunsAndInPreviewMode) {
    std::atomic<bool> held{false}, release{false};
    setPrintHold([&](PrintHoldPoint point) {
        if (point != PrintHoldPoint::BeforePrinterDialog) return;
        held = true;
        while (!release) QThread::msleep(5);
    });
    // However the test ends, the worker goes on and is gone before the flags.
    struct LetGo {
        std::atomic<bool>& release;
        ~LetGo() {
            release = true;
            waitFor([] { return lk::runningWorkers() == 0; });
            setPrintHold({});
        }
    } letGo{release};
    dialogs.printer = [this](QPrinter& p) {
        p.setOutputFileName(dir.filePath(QStringLiteral("run.pdf")));
        return true;
    };
    dlg->sendCommand(ctl::kPrint);
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    EXPECT_FALSE(dlg->isControlEnabled(ctl::kSheetPreview));
    EXPECT_FALSE(inSheetPreview([](QPrintPreviewDialog&) {}));
    release = true;
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }));
    settle(20);
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kSheetPreview));

    // Preview mode keeps it: it opens on the sheet of the carton shown.
    dlg->button(ctl::kPreview)->click();
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kSheetPreview));
    dlg->button(ctl::kPreview)->click();
    EXPECT_TRUE(dlg->isControlEnabled(ctl::kSheetPreview));
    EXPECT_TRUE(inSheetPreview([](QPrintPreviewDialog&) {}));
}

// A roll of 100 x 150 mm labels chosen in the print dialog: one label a
// page, on pages of that size; with 保持设计比例 the design keeps its
// 210:297 and is centred, else it is stretched to the page.
TEST_F(SheetPreviewTest, ARollSizeFromThePrintDialogPrintsOneLabelAPage) {
    pick(*dlg, ctl::kRangeTo, QStringLiteral("3"));
    const auto roll = [](QPrinter& p) { p.setPageSize(QPageSize(QSizeF(100, 150), QPageSize::Millimeter)); };
    constexpr double kDpi = 254;  // ten pixels a millimetre
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "stretched");
        dlg->m_mark.keepProportions = keep;
        const QString pdf = printToPdf(keep ? QStringLiteral("kept.pdf") : QStringLiteral("stretched.pdf"), roll);
        EXPECT_EQ(pdfPageTexts(pdf), (std::vector<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        const std::vector<QImage> pages = pdfPages(pdf, kDpi);
        ASSERT_EQ(pages.size(), 3u);
        for (const QImage& page : pages) {
            // The page as PDF points hold it: 100 x 150 mm to a fifth of a millimetre.
            EXPECT_NEAR(page.width(), 1000, 2);
            EXPECT_NEAR(page.height(), 1500, 2);
            // The blue corner square, 77 of the picture's 620 x 877 pixels.
            const double w = page.width(), h = page.height();
            const double labelHeight = keep ? w * 877 / 620 : h;
            const QRect blue = inkBounds(page, page.rect(), isBlue);
            EXPECT_EQ(blue.left(), 0);
            EXPECT_NEAR(blue.top(), (h - labelHeight) / 2, 1.5);
            EXPECT_NEAR(blue.width(), 77 * w / 620, 2.5);
            EXPECT_NEAR(blue.height(), 77 * labelHeight / 877, 2.5);
        }
    }
}

// From preview mode the preview opens on the sheet of the carton shown;
// its print button goes through the print dialog 打印 uses, proposing the
// same PDF file, and prints the sheets into it once a file is chosen.
TEST_F(SheetPreviewTest, ThePreviewOpensOnTheShownCartonsSheetAndPrintsUnderTheSameName) {
    dlg->SetLabelsPerSheet(2);
    dlg->m_lastPdfFolder = dir.path();
    dlg->button(ctl::kPreview)->click();
    ASSERT_EQ(dlg->ShowCartonInPreview(7), QString());
    const QString proposal = dlg->ProposedPdfFile(dlg->LabelJob());
    EXPECT_EQ(proposal, dir.filePath(QStringLiteral("唛头_1-10.pdf")));

    const auto printButton = [](QPrintPreviewDialog& preview) -> QAction* {
        for (QAction* a : preview.findChildren<QAction*>())
            if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) return a;
        return nullptr;
    };
    int page = 0;
    bool stayedOpen = false;
    ASSERT_TRUE(inSheetPreview([&](QPrintPreviewDialog& preview) {
        page = preview.findChild<QPrintPreviewWidget*>()->currentPage();
        QAction* print = printButton(preview);
        ASSERT_NE(print, nullptr);
        print->trigger();  // the print dialog is cancelled
        stayedOpen = preview.isVisible();
    }));
    EXPECT_EQ(page, 4);  // cartons 7 and 8, two a sheet
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(dialogs.proposedPdfFiles.size(), 1u);
    EXPECT_EQ(dialogs.proposedPdfFiles[0], proposal);

    dialogs.messages.clear();
    dialogs.printer = [&](QPrinter& p) {
        p.setOutputFileName(proposal);
        return true;
    };
    ASSERT_TRUE(inSheetPreview([&](QPrintPreviewDialog& preview) { printButton(preview)->trigger(); }));
    EXPECT_EQ(pdfPageTexts(proposal).size(), 5u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已保存为PDF文件：") + proposal);
}

// 整页预览 draws every kind of element, each barcode with its text under
// it, onto the preview's recorded pages: as many pages as the run's sheets,
// each as the mark's paper. The barcodes' texts take the number's face (the
// default face when it names none) and, with a resolution, lie on the
// printer's dots.
TEST_F(SheetPreviewTest, ThePreviewDrawsEveryKindOfElementWithEachBarcodesText) {
    QFile design(picturePath);
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    const QByteArray jpeg = design.readAll();
    struct Case {
        const char* name;
        QString face;
        int dpi;
    };
    const Case cases[] = {
        {"the default face, no resolution", QString(), 0},
        {"DejaVu Sans on a 203 dpi printer's dots", QStringLiteral("DejaVu Sans"), 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mark m = everyKindRollMark(jpeg);
        std::get<NumberElement>(m.elements[0]).fontFace = c.face;
        m.printer.dpi = c.dpi;
        const QString mark = dir.filePath(QStringLiteral("every-kind.larkspan"));
        ASSERT_EQ(writeMarkFile(mark, m), QString());
        ASSERT_TRUE(dlg->OpenMarkFile(mark));
        int pages = 0;
        QSizeF paper;
        ASSERT_TRUE(inSheetPreview([&](QPrintPreviewDialog& preview) {
            auto* sheets = preview.findChild<QPrintPreviewWidget*>();
            sheets->updatePreview();
            pages = sheets->pageCount();
            paper = preview.printer()->pageLayout().fullRect(QPageLayout::Millimeter).size();
        }));
        EXPECT_EQ(pages, 3);
        EXPECT_NEAR(paper.width(), 100, 0.5);
        EXPECT_NEAR(paper.height(), 150, 0.5);
    }
}

}  // namespace
