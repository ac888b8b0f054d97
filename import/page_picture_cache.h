#pragma once
// The page picture cache: the folder "temp" directly under the current
// directory, read anew at every use, holding the one file "temp.jpg" that
// every import overwrites, and beside it the hidden ".temp.jpg.rect": where
// the design lies on that page, when it does not fill it (a picture centred
// on its page). The two are written and removed together.

#include <QRectF>
#include <QString>

// The longest cache folder path accepted, in characters (UTF-16 units).
constexpr int kCacheFolderPathMax = 254;

struct PageCacheFolder {
    enum class Status { Ok, TooLong, NoCurrentDirectory };
    Status status = Status::NoCurrentDirectory;
    QString path;  // the folder, when status is Ok
    bool ok() const { return status == Status::Ok; }
    QString filePath() const;  // the folder followed by "/temp.jpg"
};

// The cache folder under the current directory as it is now.
PageCacheFolder pageCacheFolder();

// The file that holds the design's rectangle beside a page picture.
QString designRectFilePath(const QString& pagePicturePath);

// Keeps the design's rectangle (fractions of the page) beside the page
// picture; an empty rectangle, the whole page, removes the file. False when
// it cannot be written.
bool writeDesignRect(const QString& pagePicturePath, const QRectF& rect);

// The design's rectangle kept beside the page picture: empty (the whole
// page) when there is none, or when the file is not exactly such a
// rectangle, so that a damaged file never crops the design.
QRectF readDesignRect(const QString& pagePicturePath);

// Removes the page picture and the rectangle beside it.
void removePagePicture(const QString& pagePicturePath);
