#include "design_picture.h"

#include "command_line.h"
#include "document_import_worker.h"
#include "image_import_worker.h"
#include "sheet_output.h"

#include <QDir>

namespace {

// The one file of the page picture cache, in the private folder.
QString cacheFile(const QString& folder) { return QDir(folder).filePath(QStringLiteral("temp.jpg")); }

QImage pictureDesign(const QString& design, const QString& folder) {
    // The composed page is let go inside the save, before its copy is read back.
    if (!SavePagePicture(design, cacheFile(folder))) return QImage();
    return loadSheetPicture(cacheFile(folder));
}

QImage documentDesign(const QString& design, const QString& folder) {
    // The window's document import: quality 2 (2100 by 2970); the converter
    // choice changes nothing.
    ConvertDocumentPage(design, QDir(folder).absolutePath() + QLatin1Char('/'), 2, 0);
    return loadSheetPicture(cacheFile(folder));
}

}  // namespace

QImage loadDesignPicture(const QString& design, const QString& privateFolder) {
    switch (designKind(design)) {
        case DesignKind::Picture: return pictureDesign(design, privateFolder);
        case DesignKind::Document: return documentDesign(design, privateFolder);
        case DesignKind::Mark:  // a mark's design is a picture or a document of its own
        case DesignKind::Unsupported: break;
    }
    return QImage();
}

QRectF designRectOf(const QString& design) {
    return designKind(design) == DesignKind::Picture ? PictureDesignRect(design) : QRectF();
}
