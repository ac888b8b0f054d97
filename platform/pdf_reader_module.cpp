// The PDF reader module: poppler behind the calls of pdf_reader_calls.h.

#include "pdf_reader_calls.h"

#include <poppler-qt6.h>

#include <memory>
#include <mutex>

namespace {

// Keeps poppler from printing its complaints about damaged PDFs: a PDF that
// cannot be read is reported by the caller.
void quietPdfErrors() {
    // call_once installs the silent handler a single time, even when several threads open
    // documents at once.
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
}

void* open(const QByteArray& bits, int* pageCount, QSizeF* firstPageSize) {
    quietPdfErrors();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bits);
    // The unique_ptr deletes a locked or pageless document on every early return.
    if (!doc || doc->isLocked() || doc->numPages() < 1) return nullptr;
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    if (!page) return nullptr;
    const QSizeF size = page->pageSizeF();
    // Negated comparisons reject a NaN size as well as zero or negative ones.
    if (!(size.width() > 0) || !(size.height() > 0)) return nullptr;
    *pageCount = doc->numPages();
    *firstPageSize = size;
    // Ownership passes to the caller, who must hand the pointer back to close.
    return doc.release();
}

void close(void* document) { delete static_cast<Poppler::Document*>(document); }

QImage renderFirstPage(void* document, double xres, double yres, int width, int height) {
    auto* doc = static_cast<Poppler::Document*>(document);
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    if (!page) return QImage();
    // The antialiasing hints are set on the document before each render, which crops width by
    // height pixels from the page's top left.
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    return page->renderToImage(xres, yres, 0, 0, width, height);
}

// The initialiser order matches the fields of PdfReaderCalls.
constexpr lk::PdfReaderCalls kCalls{lk::kPdfReaderCallsVersion, open, close, renderFirstPage};

}  // namespace

extern "C" __attribute__((visibility("default"))) const lk::PdfReaderCalls* larkspan_pdf_reader_calls() {
    return &kCalls;
}
