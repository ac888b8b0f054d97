/*
 * Each identity reads only the picture's header for its size, hashes the whole file with
 * designDigest, and gives none when either fails; the picture kind takes the page size the import
 * lays out around that picture, and the page-picture kind takes the picture's own size.
 */
#include "design_identity.h"

#include "image_import_worker.h"
#include "picture.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray designDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    // The file is read to its end here; a failed read gives an empty digest instead of a hash of
    // part of the file.
    if (!hash.addData(&file)) return {};
    return hash.result();
}

std::optional<DesignIdentity> pictureDesignIdentity(const QString& path) {
    QSize size;
    if (lk::Picture::probe(path, &size) != lk::Picture::LoadResult::Ok) return std::nullopt;
    // The page the import composes for a picture of that size.
    const PageLayout layout = ComputePageLayout(size.width(), size.height());
    DesignIdentity id{QByteArrayLiteral("picture on its page"), designDigest(path),
                      QSize(layout.pageWidth, layout.pageHeight)};
    if (id.digest.isEmpty() || id.canvas.isEmpty()) return std::nullopt;
    return id;
}

std::optional<DesignIdentity> pagePictureIdentity(const QString& path) {
    QSize size;
    if (lk::Picture::probe(path, &size) != lk::Picture::LoadResult::Ok) return std::nullopt;
    DesignIdentity id{QByteArrayLiteral("page picture"), designDigest(path), size};
    if (id.digest.isEmpty() || id.canvas.isEmpty()) return std::nullopt;
    return id;
}
