#pragma once
// What the PDF reader module (vector-page.so) offers the program: it holds
// every use of poppler, so that poppler and the forty-odd libraries it
// brings (NSS, lcms, OpenJPEG, TIFF …) are loaded only by the runs that read
// a PDF page, when they first read one (pdf_reader.h), not by every start.
// The module and the program are built together; the version guards against
// a module left over from another build.

#include <QImage>
#include <QSizeF>

class QByteArray;

namespace lk {

struct PdfReaderCalls {
    int version;
    // The document of those bits when they are a readable, unlocked PDF
    // whose first page has an area, with its number of pages and the first
    // page's size in points as it is shown; null otherwise.
    void* (*open)(const QByteArray& bits, int* pageCount, QSizeF* firstPageSize);
    void (*close)(void* document);
    // The first page rendered, antialiased, at those resolutions across and
    // down: the width × height pixels from its top left. Null when poppler
    // cannot render it.
    QImage (*renderFirstPage)(void* document, double xres, double yres, int width, int height);
};

inline constexpr int kPdfReaderCallsVersion = 1;

}  // namespace lk

// The module's one entry point, looked up by this name.
#define LK_PDF_READER_ENTRY "larkspan_pdf_reader_calls"
extern "C" const lk::PdfReaderCalls* larkspan_pdf_reader_calls();
