#pragma once
// A page of vector drawing that can be played into any rectangle: the
// stand-in for a page metafile. Its bits are a PDF document whose first page
// is the page; the PDF reader (pdf_reader.h) renders it at separate
// horizontal and vertical resolutions so that the page fills the rectangle
// exactly, whatever its size.

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QRect;

namespace lk {

struct PdfReaderCalls;

class VectorPage {
public:
    VectorPage();
    ~VectorPage();
    VectorPage(VectorPage&&) noexcept;
    VectorPage& operator=(VectorPage&&) noexcept;

    // Takes the page from its bits; false (and an empty page) when they are
    // not a readable, unlocked PDF with at least one page, or when the PDF
    // reader cannot be loaded: then *readerError (when given) says why, in
    // the user's words.
    bool setBits(const QByteArray& bits, QString* readerError = nullptr);
    bool isNull() const { return !document_; }
    void clear();
    // The page's size in points as it is shown (its rotation applied).
    QSizeF pageSize() const { return document_ ? size_ : QSizeF(); }
    // The number of pages of the PDF the bits hold; 0 for an empty page.
    int pageCount() const { return document_ ? pageCount_ : 0; }

    // Draws the page stretched into target. Nothing is drawn for an empty page.
    bool play(QPainter& painter, const QRect& target) const;

private:
    struct Close {
        const PdfReaderCalls* reader;
        void operator()(void* document) const;
    };
    std::unique_ptr<void, Close> document_;
    QSizeF size_;
    int pageCount_ = 0;
};

}  // namespace lk
