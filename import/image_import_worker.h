#pragma once
// Turns a picture into the page picture: the picture centred at its own
// proportions on a white upright page of the proportions 210:297, at most
// 4200 by 5940 pixels, saved as "temp.jpg" in the page picture cache.

#include "geometry.h"
#include "picture.h"

#include <QImage>
#include <QRectF>
#include <QString>

// Where a picture of width by height pixels lands: the canvas that pads it
// with white to 210:297, its offset there, and the page that is saved.
struct PageLayout {
    int canvasWidth = 0, canvasHeight = 0;
    int offsetX = 0, offsetY = 0;
    int pageWidth = 0, pageHeight = 0;
    lk::Rect picture;  // the picture's rectangle on the page
};

// The largest page; larger canvases are scaled down to exactly this size.
constexpr int kMaxPageWidth = 4200;
constexpr int kMaxPageHeight = 5940;

PageLayout ComputePageLayout(int width, int height);

// Where the picture lies on its page, as fractions of the page; empty when
// it fills the page (a picture of the page's own proportions).
QRectF designRectOnPage(const PageLayout& layout);

struct ComposedPage {
    lk::Picture::LoadResult load = lk::Picture::LoadResult::NotAPicture;
    PageLayout layout;
    QImage page;  // the white page with the picture on it; null when it could not be made
};

// Loads the picture and draws it on its page (no file is written).
ComposedPage ComposePagePicture(const QString& imagePath);

// Where the picture will lie on its page, from its size alone (its file's
// header): empty when it fills the page, or cannot be read.
QRectF PictureDesignRect(const QString& imagePath);

// Composes the page picture of imagePath and saves it as filePath, with the
// picture's rectangle on the page beside it (page_picture_cache.h), making
// the file's folder when it is missing; *designRect gets that rectangle.
// Tells the user what went wrong and returns false then. A picture that does
// not load removes filePath and its rectangle, so no earlier page stands in
// for it; an empty filePath (no place to save) is a save failure.
bool SavePagePicture(const QString& imagePath, const QString& filePath, QRectF* designRect = nullptr);

// Messages of the picture import.
QString imageUnreadableMessage();
QString imageTooLargeMessage();
QString imageDamagedMessage();
QString fileNameNotUtf8Message();
QString cacheSaveFailedMessage();
// The message for a picture that did not load.
QString imageLoadFailedMessage(lk::Picture::LoadResult result);

// Turns the picture into the page picture cache's "temp.jpg" and returns
// that path (empty when there is no cache folder) with the picture's
// rectangle on the page. Shows its own messages. Runs on a worker thread.
struct PicturePageImport {
    QString pagePicturePath;
    QRectF designRect;  // fractions of the page; empty: the whole page
};
PicturePageImport ImportPicturePage(const QString& imagePath);
