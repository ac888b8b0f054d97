#include "picture.h"

#include "bmp_structure.h"
#include "jpeg_structure.h"
#include "picture_file.h"
#include "png_reader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace lk {

namespace {

// Qt refuses to decode more than 128 MB by default, less than a 48-megapixel
// photograph needs. The pixel count is checked before decoding, so the limit
// only has to let the largest picture decoded whole through at the widest
// pixel format the decoders use (8 bytes: 16 bits per channel with alpha).
constexpr int kAllocationLimitMb = static_cast<int>(Picture::kMaxPixels * 8 / (1024 * 1024) + 1);

// What a file's header says, before anything is decoded.
struct Header {
    Picture::LoadResult result = Picture::LoadResult::NotAPicture;
    QByteArray format;
    QSize size;            // upright
    bool turned = false;   // stored a quarter turn from upright
};

Header readHeader(PictureFile& file) {
    Header h;
    QSize stored;
    if (isPng(file)) {
        // PNGs are read by libpng alone, which prints nothing.
        h.format = "png";
        switch (readPngSize(file, &stored)) {
            case PngReadResult::Ok: break;
            case PngReadResult::Damaged: h.result = Picture::LoadResult::Damaged; return h;
            case PngReadResult::NotAPng:
            case PngReadResult::NoMemory: return h;
        }
    } else {
        if (!file.seek(0)) return h;
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        if (!reader.canRead()) return h;
        h.format = reader.format();
        stored = reader.size();
        h.turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // Qt gives a BMP stored top-down (a negative height in its header)
        // that negative height as its size, and decodes it upright.
        if (h.format == "bmp" && stored.height() < 0) stored.setHeight(-stored.height());
    }
    if (!stored.isValid() || stored.isEmpty()) return h;
    // The orientation is applied after decoding; a quarter turn exchanges the sides.
    h.size = h.turned ? stored.transposed() : stored;
    const qint64 pixels = static_cast<qint64>(h.size.width()) * h.size.height();
    if (pixels > Picture::kMaxPixels) {
        // A progressive JPEG makes its decoder hold every coefficient of the
        // whole picture, however small the output: it counts as decoded whole.
        const bool reducible = h.format == "jpeg" && pixels <= Picture::kMaxReducedJpegPixels &&
                               !readJpegStructure(file, false).progressive;
        if (!reducible) {
            h.result = Picture::LoadResult::TooLarge;
            return h;
        }
    }
    h.result = Picture::LoadResult::Ok;
    return h;
}

// A file that cannot be opened: the name may have lost its bytes. Names are
// decoded from UTF-8, and bytes that are not UTF-8 (a name in GBK, as zip
// files made on Chinese Windows hold them) become replacement characters,
// which no longer name the file.
Picture::LoadResult notOpened(const QString& path) {
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path)) return Picture::LoadResult::NameNotUtf8;
    return Picture::LoadResult::NotAPicture;
}

// A file found shorter than when it was opened was cut while it was read:
// whatever its decoder made of it is not the picture.
Picture::LoadResult unlessShrunk(PictureFile& file, Picture::LoadResult result) {
    return file.shrunk() ? Picture::LoadResult::Damaged : result;
}

}  // namespace

Picture::LoadResult Picture::probe(const QString& path, QSize* size) {
    PictureFile file(path);
    if (!file.openForReading()) return notOpened(path);
    return probe(file, size);
}

Picture::LoadResult Picture::probe(PictureFile& file, QSize* size) {
    const Header h = readHeader(file);
    if (h.result == LoadResult::Ok && size) *size = h.size;
    return unlessShrunk(file, h.result);
}

Picture::LoadResult Picture::loadChecked(const QString& path, QSize fitSize) {
    destroy();
    PictureFile file(path);
    if (!file.openForReading()) return notOpened(path);
    return loadChecked(file, fitSize);
}

Picture::LoadResult Picture::loadChecked(PictureFile& file, QSize fitSize) {
    destroy();
    const Header h = readHeader(file);
    if (h.result != LoadResult::Ok) return unlessShrunk(file, h.result);
    const QSize size = h.size;
    // JPEG decoders can reduce while decoding; the other formats would only
    // scale the whole decoded picture, which the caller does better (after
    // dropping alpha, which Qt's scaling would otherwise blend in).
    const bool reduce = !fitSize.isEmpty() && fitSize.width() <= size.width() &&
                        fitSize.height() <= size.height() && fitSize != size && h.format == "jpeg";
    if (!reduce && static_cast<qint64>(size.width()) * size.height() > kMaxPixels) return LoadResult::TooLarge;
    // A JPEG cut short decodes with its missing part grey and no error, a
    // BMP with its missing rows black.
    if (h.format == "jpeg" && !readJpegStructure(file, true).complete) return LoadResult::Damaged;
    if (h.format == "bmp" && !bmpComplete(file, file.openedSize())) return LoadResult::Damaged;

    QImage img;
    LoadResult result = LoadResult::Ok;
    if (h.format == "png") {
        switch (readPng8(file, &img)) {
            case PngReadResult::Ok: break;
            case PngReadResult::Damaged: result = LoadResult::Damaged; break;
            case PngReadResult::NotAPng:
            case PngReadResult::NoMemory: result = LoadResult::NotAPicture; break;
        }
    } else if (file.seek(0)) {
        QImageReader reader(&file, h.format);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(kAllocationLimitMb);
        // The decoder reduces the picture as it is stored; the turn comes after.
        if (reduce) reader.setScaledSize(h.turned ? fitSize.transposed() : fitSize);
        img = reader.read();
        if (img.isNull()) result = LoadResult::NotAPicture;
    } else {
        result = LoadResult::NotAPicture;
    }
    // The checks above saw the whole file; the decoder may have found less.
    result = unlessShrunk(file, result);
    if (result == LoadResult::Ok) attach(std::move(img));
    return result;
}

void Picture::dropAlpha() {
    if (image_.isNull() || !image_.hasAlphaChannel()) return;
    // Straight (not premultiplied) 8-bit colour keeps what the file stores,
    // also for pixels whose alpha is 0; then alpha is set opaque.
    if (image_.format() != QImage::Format_ARGB32) image_.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < image_.width(); ++x) line[x] |= 0xFF000000u;
    }
    image_.reinterpretAsFormat(QImage::Format_RGB32);
    stretchCache_ = QImage();
}

bool Picture::save(const QString& path) const {
    if (image_.isNull()) return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, format);
    // Without commit() the partly written file is removed, and the one that
    // stood under the name (if any) stays.
    if (!writer.write(image_)) return false;
    return file.commit();
}

QImage Picture::stretched(QSize size, qreal ratio) const {
    if (image_.isNull() || size.isEmpty()) return QImage();
    if (stretchCache_.size() != size || stretchCache_.devicePixelRatio() != ratio) {
        // Qt's smooth scaling averages every source pixel when it shrinks.
        stretchCache_ = image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        stretchCache_.setDevicePixelRatio(ratio);
    }
    return stretchCache_;
}

bool Picture::stretchTo(QPainter& p, const QRect& target) const {
    if (image_.isNull() || !p.isActive() || target.isEmpty()) return false;
    const qreal ratio = p.device()->devicePixelRatio();
    if (p.transform().type() <= QTransform::TxTranslate && ratio == 1) {
        p.drawImage(target.topLeft(), stretched(target.size()));
    } else if (p.transform().type() <= QTransform::TxTranslate) {
        // The rectangle's edges on the device, rounded to whole pixels, and a
        // stretch of exactly that many pixels copied one to one.
        const QRectF onDevice(p.transform().map(QPointF(target.topLeft())) * ratio, QSizeF(target.size()) * ratio);
        const QPoint topLeft(qRound(onDevice.left()), qRound(onDevice.top()));
        const QPoint end(qRound(onDevice.right()), qRound(onDevice.bottom()));
        const QImage s = stretched(QSize(end.x() - topLeft.x(), end.y() - topLeft.y()), ratio);
        p.save();
        p.setWorldTransform(QTransform());
        p.drawImage(QPointF(topLeft) / ratio, s);
        p.restore();
    } else {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image_);
        p.restore();
    }
    return true;
}

}  // namespace lk
