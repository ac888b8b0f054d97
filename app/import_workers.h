#pragma once
// The import's worker threads on the window's side: each turns its own copy
// of the request into the page picture and posts WM_IMPORT_DONE to the main
// window, once, whatever happened, with an ImportOutcome as its payload.

#include "import_request.h"

#include <QRectF>
#include <QString>

struct ImportOutcome {
    QString pagePicturePath;  // the page picture the import made (empty when there was no cache folder)
    QRectF designRect;        // where the design lies on it, fractions of the page; empty: the whole page
};

void ImageImportWorker(ImportRequestRecord request);
void DocumentImportWorker(ImportRequestRecord request);
