/*
 * Holds a PDF opened by the reader that pdfReader() supplies, and draws its first page into a
 * rectangle. setBits opens the bits and keeps the document with a deleter that remembers the
 * reader, so that same reader closes it. play asks that reader to render at separate horizontal
 * and vertical resolutions.
 */
#include "vector_page.h"

#include "pdf_reader.h"
#include "pdf_reader_calls.h"

#include <QPainter>
#include <QRect>

namespace lk {

void VectorPage::Close::operator()(void* document) const { reader->close(document); }

VectorPage::VectorPage() = default;
VectorPage::~VectorPage() = default;
VectorPage::VectorPage(VectorPage&&) noexcept = default;
VectorPage& VectorPage::operator=(VectorPage&&) noexcept = default;

void VectorPage::clear() {
    document_.reset();
    size_ = QSizeF();
    pageCount_ = 0;
}

bool VectorPage::setBits(const QByteArray& bits, QString* readerError) {
    // Clearing first means every failure below leaves an empty page.
    clear();
    if (bits.isEmpty()) return false;
    const PdfReaderCalls* reader = pdfReader(readerError);
    if (!reader) return false;
    int pages = 0;
    QSizeF size;
    void* doc = reader->open(bits, &pages, &size);
    if (!doc) return false;
    document_ = std::unique_ptr<void, Close>(doc, Close{reader});
    size_ = size;
    pageCount_ = pages;
    return true;
}

bool VectorPage::play(QPainter& painter, const QRect& target) const {
    if (!document_ || target.isEmpty() || !painter.isActive()) return false;
    // One resolution across and another down, so the page covers exactly
    // target.width() by target.height() pixels; the explicit slice keeps
    // rounding from adding or dropping a row or column.
    const double xres = target.width() * 72.0 / size_.width();
    const double yres = target.height() * 72.0 / size_.height();
    const QImage img =
        document_.get_deleter().reader->renderFirstPage(document_.get(), xres, yres, target.width(), target.height());
    if (img.isNull()) return false;
    // With at most a translation and an image of exactly the target size, the image is drawn pixel
    // for pixel at the corner; otherwise drawImage scales it into target.
    if (painter.transform().type() <= QTransform::TxTranslate && img.size() == target.size())
        painter.drawImage(target.topLeft(), img);
    else
        painter.drawImage(target, img);
    return true;
}

}  // namespace lk
