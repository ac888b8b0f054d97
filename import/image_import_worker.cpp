#include "image_import_worker.h"

#include "page_picture_cache.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cstdint>
#include <system_error>
#include <thread>

namespace {

// 210 / 297, the page's width by its height.
constexpr double kPageProportion = 0.7070707070707071;

// a * b / c with the product taken in 64 bits and the remainder dropped. For
// every picture whose products fit 32 bits this is the 32-bit result; strips
// with a side of several hundred thousand pixels no longer overflow.
int mulDivTrunc(int a, int b, int c) {
    return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}

// Shows a message owned by the main window, from the worker's thread, and
// waits until it is closed. Once the window has ended it is shown unowned:
// the worker never reaches a window that is gone.
void tellUser(const QString& text) { lk::showMainWindowMessage(text); }

}  // namespace

QString imageLoadFailedMessage(lk::Picture::LoadResult result) {
    switch (result) {
        case lk::Picture::LoadResult::TooLarge: return imageTooLargeMessage();
        case lk::Picture::LoadResult::Damaged: return imageDamagedMessage();
        case lk::Picture::LoadResult::NameNotUtf8: return fileNameNotUtf8Message();
        default: return imageUnreadableMessage();
    }
}

QString imageUnreadableMessage() { return QStringLiteral("无法读取所选图片文件，导入失败！"); }
QString imageTooLargeMessage() { return QStringLiteral("图片像素过多（超过1亿像素），无法导入！"); }
QString imageDamagedMessage() { return QStringLiteral("图片文件不完整或已损坏，导入失败！"); }
QString fileNameNotUtf8Message() { return QStringLiteral("文件名不是 UTF-8 编码，请改名后再试"); }
QString cacheSaveFailedMessage() { return QStringLiteral("缓存图像文件失败！"); }

PageLayout ComputePageLayout(int width, int height) {
    PageLayout l;
    if (width <= 0 || height <= 0) return l;
    const double r = static_cast<double>(width) / height;
    if (r > kPageProportion) {
        l.canvasWidth = width;
        l.canvasHeight = static_cast<int>(static_cast<double>(static_cast<std::int64_t>(width) * 297) / 210.0);
        l.offsetX = 0;
        l.offsetY = static_cast<int>((l.canvasHeight - height) * 0.5);
    } else if (r < kPageProportion) {
        l.canvasHeight = height;
        l.canvasWidth = static_cast<int>(static_cast<double>(static_cast<std::int64_t>(height) * 210) / 297.0);
        l.offsetX = static_cast<int>((l.canvasWidth - width) * 0.5);
        l.offsetY = 0;
    } else {
        l.canvasWidth = width;
        l.canvasHeight = height;
    }
    // A smaller picture keeps its own resolution; a larger canvas is scaled
    // to the largest page, both sides together.
    if (l.canvasWidth > kMaxPageWidth || l.canvasHeight > kMaxPageHeight) {
        l.pageWidth = kMaxPageWidth;
        l.pageHeight = kMaxPageHeight;
    } else {
        l.pageWidth = l.canvasWidth;
        l.pageHeight = l.canvasHeight;
    }
    l.picture.left = mulDivTrunc(l.pageWidth, l.offsetX, l.canvasWidth);
    l.picture.top = mulDivTrunc(l.pageHeight, l.offsetY, l.canvasHeight);
    l.picture.right = l.picture.left + mulDivTrunc(width, l.pageWidth, l.canvasWidth);
    l.picture.bottom = l.picture.top + mulDivTrunc(height, l.pageHeight, l.canvasHeight);
    return l;
}

QRectF designRectOnPage(const PageLayout& l) {
    const lk::Rect& r = l.picture;
    if (l.pageWidth <= 0 || l.pageHeight <= 0) return QRectF();
    if (r.left == 0 && r.top == 0 && r.right == l.pageWidth && r.bottom == l.pageHeight) return QRectF();
    const double w = l.pageWidth, h = l.pageHeight;
    return QRectF(r.left / w, r.top / h, r.width() / w, r.height() / h);
}

QRectF PictureDesignRect(const QString& imagePath) {
    QSize size;
    if (lk::Picture::probe(imagePath, &size) != lk::Picture::LoadResult::Ok) return QRectF();
    return designRectOnPage(ComputePageLayout(size.width(), size.height()));
}

ComposedPage ComposePagePicture(const QString& imagePath) {
    ComposedPage out;
    QSize size;
    out.load = lk::Picture::probe(imagePath, &size);
    if (out.load != lk::Picture::LoadResult::Ok) return out;
    out.layout = ComputePageLayout(size.width(), size.height());
    const lk::Rect& r = out.layout.picture;
    const QSize placedSize(r.width(), r.height());

    // The white page is made on a second thread while the picture decodes:
    // filling a page of up to 100 MB is work the decoder need not wait for.
    QImage page;
    auto makePage = [&page, w = out.layout.pageWidth, h = out.layout.pageHeight] {
        page = QImage(w, h, QImage::Format_RGB32);
        if (!page.isNull()) page.fill(Qt::white);
    };
    std::thread pageMaker;
    try {
        pageMaker = std::thread(makePage);
    } catch (const std::system_error&) {
        makePage();  // no thread to be had: the page is made first
    }

    QImage placed;
    {
        lk::Picture picture;
        out.load = picture.loadChecked(imagePath, placedSize);
        if (out.load == lk::Picture::LoadResult::Ok) {
            // The copy takes each pixel's stored colour, whatever its alpha.
            picture.dropAlpha();
            placed = picture.detach();
        }
    }
    if (!placed.isNull() && placed.size() != placedSize && !placedSize.isEmpty()) {
        // Smooth scaling averages the source pixels under each page pixel.
        placed = placed.scaled(placedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (pageMaker.joinable()) pageMaker.join();
    if (out.load != lk::Picture::LoadResult::Ok) return out;
    if (page.isNull()) return out;  // no memory for the page: the save reports it

    if (!placedSize.isEmpty() && !placed.isNull()) {
        QPainter p(&page);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.left, r.top, placed);
    }
    out.page = std::move(page);
    return out;
}

bool SavePagePicture(const QString& imagePath, const QString& filePath, QRectF* designRect) {
    ComposedPage composed = ComposePagePicture(imagePath);
    if (composed.load != lk::Picture::LoadResult::Ok) {
        if (!filePath.isEmpty()) removePagePicture(filePath);
        tellUser(imageLoadFailedMessage(composed.load));
        return false;
    }
    bool saved = false;
    if (!filePath.isEmpty()) {
        const QString folder = QFileInfo(filePath).path();
        if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
        lk::Picture page;
        page.attach(std::move(composed.page));
        const QRectF rect = designRectOnPage(composed.layout);
        saved = page.save(filePath) && writeDesignRect(filePath, rect);
        if (saved && designRect) *designRect = rect;
    }
    if (!saved) tellUser(cacheSaveFailedMessage());
    // The picture and the page are released here, before the caller goes on.
    return saved;
}

PicturePageImport ImportPicturePage(const QString& imagePath) {
    const PageCacheFolder folder = pageCacheFolder();
    PicturePageImport out;
    out.pagePicturePath = folder.ok() ? folder.filePath() : QString();
    SavePagePicture(imagePath, out.pagePicturePath, &out.designRect);
    return out;
}
