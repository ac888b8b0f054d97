#include "import_workers.h"

#include "document_import_worker.h"
#include "image_import_worker.h"
#include "larkspan_dlg.h"
#include "window_handle.h"

void ImageImportWorker(ImportRequestRecord request) {
    const PicturePageImport page = ImportPicturePage(request.imagePath);
    lk::postToMainWindow(WM_IMPORT_DONE, 0, 0, ImportOutcome{page.pagePicturePath, page.designRect});
}

void DocumentImportWorker(ImportRequestRecord request) {
    const QString page = ImportDocumentPage(request.documentPath, request.converter);
    lk::postToMainWindow(WM_IMPORT_DONE, 0, 0, ImportOutcome{page, QRectF()});
}
