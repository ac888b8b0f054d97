/*
 * Helpers for the printing tests: they build a page picture with a blue corner and a job with one
 * red number element, render PDF pages back with poppler or read their text with pdftotext, and
 * check that each label's number ink lies inside the cell the window computes for it. HeldPrint
 * installs a print hold callback that parks the print worker at a chosen pass of one hold point
 * until the test releases it. Its destructor releases before clearing the hook, so a parked worker
 * is not left waiting. startAndOpenMark drives the program under Xvfb through Ctrl+O and waits for
 * the design's blue corner.
 */
#include "print_support.h"

#include "carton_number.h"
#include "font_description.h"
#include "larkspan_dlg.h"
#include "print_worker.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QPainter>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

#include <poppler-qt6.h>

QImage markedPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The square is w/8 on each side, e.g. 77 pixels for a 620 wide picture; isBlue finds it later
    // to show which way the label was turned.
    p.fillRect(QRect(0, 0, w / 8, w / 8), QColor(0, 0, 255));
    return img;
}

PrintJobRecord testJob(int first, int last, int labelsPerSheet, int direction) {
    PrintJobRecord j;
    j.firstNumber = first;
    j.lastNumber = last;
    j.labelsPerSheet = labelsPerSheet;
    // The ratios put the number's rectangle at 235 of 470 across and 332 of 665 down the preview.
    j.elements.emplace_back(
        NumberElement{235.0 / 470, 332.0 / 665, 50, QStringLiteral("DejaVu Sans"), lk::rgbRef(230, 0, 0), direction});
    return j;
}

NumberElement& jobNumber(PrintJobRecord& job) {
    for (LabelElement& e : job.elements)
        if (NumberElement* n = std::get_if<NumberElement>(&e)) return *n;
    // Without a number element the test fails and a shared static default is returned, so callers
    // still get a reference; anything written to it carries over between calls.
    ADD_FAILURE() << "the job has no number element";
    static NumberElement none;
    return none;
}

const NumberElement& jobNumber(const PrintJobRecord& job) { return jobNumber(const_cast<PrintJobRecord&>(job)); }

bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120; }
bool isBlue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 120; }

std::vector<QImage> pdfPages(const QString& path, double dpi) {
    // Ghostscript's output draws text in Type 3 fonts that poppler renders
    // well but complains about; keep the test output quiet.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    std::vector<QImage> pages;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked()) return pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        // A page poppler cannot give becomes a null image, so indices still match page numbers.
        pages.push_back(page ? page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32) : QImage());
    }
    return pages;
}

std::vector<QString> pdfPageTexts(const QString& path) {
    std::vector<QString> texts;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked()) return texts;
    // pdftotext counts pages from 1, and one process per page keeps each text with its page; a run
    // that fails or exceeds 30 seconds adds whatever output it left, possibly empty.
    for (int i = 1; i <= doc->numPages(); ++i) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"),
                                             QString::number(i), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        texts.push_back(QString::fromUtf8(p.readAllStandardOutput()).trimmed());
    }
    return texts;
}

QImage pdfPagePart(const QString& path, int page, double dpi, const QRect& part) {
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    // Here the page index starts at 0, unlike pdfPageTexts.
    if (!doc || doc->isLocked() || page >= doc->numPages()) return QImage();
    std::unique_ptr<Poppler::Page> p = doc->page(page);
    if (!p) return QImage();
    return p->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height())
        .convertToFormat(QImage::Format_RGB32);
}

HalfInk redInkByHalf(const QImage& sheet) {
    // With an odd height the lower half gets the extra row, e.g. 1189 gives 594 above and 595
    // below.
    const int half = sheet.height() / 2;
    return {inkBounds(sheet, QRect(0, 0, sheet.width(), half), isRed),
            inkBounds(sheet, QRect(0, half, sheet.width(), sheet.height() - half), isRed)};
}

QRectF numberCellOnSheet(const PrintJobRecord& job, QSize picture, QSize sheet, int slot, const QString& number) {
    const LabelNumberStyle style = labelNumberStyle(job, picture.width(), picture.height());
    const QSize extent = lk::textExtent(style.font, number);
    const QPointF r = style.reference;
    // Turned (direction 1), the cell runs from the reference point leftwards by the cell height
    // and downwards by the advance; upright, rightwards by the advance and downwards by the
    // height.
    const QRectF cell = jobNumber(job).textDirection == 1 ? QRectF(r.x() - extent.height(), r.y(), extent.height(), extent.width())
                                               : QRectF(r.x(), r.y(), extent.width(), extent.height());
    return labelTransform(picture, sheet, job.labelsPerSheet, slot).mapRect(cell);
}

void expectNumbersInCells(const std::vector<QImage>& pages, const PrintJobRecord& job, QSize picture,
                          bool (*isInk)(QRgb), QPointF shift) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const QImage& page = pages[k];
        const SheetNumbers numbers = sheetNumbers(job, static_cast<long long>(k));
        std::vector<QRect> ink;
        // Any count other than one is split into two halves, so this check covers one or two
        // labels per sheet only.
        if (job.labelsPerSheet == 1) {
            ink.push_back(inkBounds(page, page.rect(), isInk));
        } else {
            const int half = page.height() / 2;
            ink.push_back(inkBounds(page, QRect(0, 0, page.width(), half), isInk));
            ink.push_back(inkBounds(page, QRect(0, half, page.width(), page.height() - half), isInk));
        }
        for (int slot = 0; slot < static_cast<int>(ink.size()); ++slot) {
            SCOPED_TRACE(testing::Message() << "sheet " << k << " label " << slot);
            // A slot past the sheet's count, such as the second half of an odd run's last sheet,
            // must stay blank.
            if (slot >= numbers.count) {
                EXPECT_TRUE(ink[slot].isEmpty());
                continue;
            }
            const QString text = cartonNumberText(job.numberFormat, numbers.first + slot, jobTotal(job));
            const QRectF cell = numberCellOnSheet(job, picture, page.size(), slot, text).translated(shift);
            ASSERT_FALSE(ink[slot].isEmpty());
            // Three pixels of slack allow for anti-aliased edges; the next check needs ink over
            // more than a fifth of the cell, so a stray dot does not pass.
            EXPECT_TRUE(cell.adjusted(-3, -3, 3, 3).contains(QRectF(ink[slot])))
                << "ink " << ink[slot].x() << "," << ink[slot].y() << " " << ink[slot].width() << "x"
                << ink[slot].height() << " cell " << cell.x() << "," << cell.y() << " " << cell.width() << "x"
                << cell.height();
            EXPECT_GT(ink[slot].width() * ink[slot].height(), 0.2 * cell.width() * cell.height());
        }
    }
}

bool designShown(const XvfbSession& x, const QString& id) {
    // 100 polls of 200 ms give about twenty seconds; pixel (10, 10) lies inside markedPicture's
    // blue square once the design is shown.
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(200);
        const QImage shot = x.screenshot(id);
        if (!shot.isNull() && isBlue(shot.pixel(10, 10))) return true;
    }
    return false;
}

HeldPrint::HeldPrint(PrintHoldPoint at, int pass) {
    // Runs on the worker thread; passes are counted under the mutex, and only the pass-th pass of
    // `at` sets held_ and blocks until released_. Once passes_ moves past `pass`, later passes
    // return at once.
    setPrintHold([this, at, pass](PrintHoldPoint point) {
        if (point != at) return;
        std::unique_lock lock(mutex_);
        if (++passes_ != pass) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    });
}

HeldPrint::~HeldPrint() {
    release();
    setPrintHold({});
}

bool HeldPrint::reached() {
    // held_ is read under the mutex because the worker thread writes it.
    return waitFor([this] {
        const std::lock_guard lock(mutex_);
        return held_;
    });
}

void HeldPrint::release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

QString startAndOpenMark(XvfbSession& x, const QTemporaryDir& run, const QString& markFile, QProcessEnvironment env) {
    // HOME and XDG_CONFIG_HOME point into the run folder, so the program's settings start empty
    // and stay there.
    env.insert(QStringLiteral("HOME"), run.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
    x.startProgram({}, run.path(), env);
    const QString id = x.findWindow(productTitle());
    if (id.isEmpty()) {
        ADD_FAILURE() << "the window did not open";
        return {};
    }
    settle(500);
    x.key(id, QStringLiteral("ctrl+o"));
    // Either title is accepted, with up to 20000 ms for the dialog to appear.
    const QString open = x.findWindow(QStringList{QStringLiteral("Open"), QStringLiteral("打开")}, 20000);
    if (open.isEmpty()) {
        ADD_FAILURE() << "no file dialog";
        return {};
    }
    x.type(open, markFile);
    x.key(open, QStringLiteral("Return"));
    if (!designShown(x, id)) {
        ADD_FAILURE() << "the mark's design did not reach the preview";
        return {};
    }
    QThread::msleep(500);
    return id;
}
