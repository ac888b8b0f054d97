/*
 * Finds the page picture cache under the current directory and keeps the design's rectangle as
 * compact JSON in a hidden file beside the page picture. pageCacheFolder yields either a folder or
 * a status saying why there is none. writeDesignRect saves through QSaveFile, and readDesignRect
 * answers an empty rectangle on any open, size or parse failure. removePagePicture deletes both
 * files, so a stale rectangle never outlives its picture.
 */
#include "page_picture_cache.h"

#include "design_rect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

QString PageCacheFolder::filePath() const { return path + QStringLiteral("/temp.jpg"); }

PageCacheFolder pageCacheFolder() {
    PageCacheFolder folder;
    const QString current = QDir::currentPath();
    // An empty current path leaves the default status, NoCurrentDirectory.
    if (current.isEmpty()) return folder;
    // The root directory has its separator already.
    const QString path = (current.endsWith(QLatin1Char('/')) ? current.chopped(1) : current) + QStringLiteral("/temp");
    // The limit counts the added "/temp": a 250-character current directory gives 255 and is
    // refused.
    if (path.size() > kCacheFolderPathMax) {
        folder.status = PageCacheFolder::Status::TooLong;
        return folder;
    }
    folder.status = PageCacheFolder::Status::Ok;
    folder.path = path;
    return folder;
}

QString designRectFilePath(const QString& pagePicturePath) {
    // Hidden: the folder shows the clerk the one page picture, as it always did.
    const QFileInfo picture(pagePicturePath);
    // "…/temp/temp.jpg" gives "…/temp/.temp.jpg.rect".
    return picture.dir().filePath(QStringLiteral(".") + picture.fileName() + QStringLiteral(".rect"));
}

bool writeDesignRect(const QString& pagePicturePath, const QRectF& rect) {
    const QString path = designRectFilePath(pagePicturePath);
    // A whole-page rectangle succeeds once no rectangle file is left.
    if (rect.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
    const QByteArray bytes = QJsonDocument(designRectObject(rect)).toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QRectF readDesignRect(const QString& pagePicturePath) {
    QFile file(designRectFilePath(pagePicturePath));
    // A few dozen bytes; anything larger is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096) return QRectF();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return QRectF();
    return designRectFromObject(doc.object(), QStringLiteral("rect"), nullptr, nullptr).value_or(QRectF());
}

void removePagePicture(const QString& pagePicturePath) {
    QFile::remove(pagePicturePath);
    QFile::remove(designRectFilePath(pagePicturePath));
}
