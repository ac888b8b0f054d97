#pragma once
// A picture loaded by content (JPEG, PNG, BMP) and saved with the encoder its
// file name's extension chooses. A file that is not a picture, one too large
// to hold, or one cut short loads as an empty picture; nothing throws. Only
// regular files are opened (a FIFO or a device would block the reader), and
// a picture's orientation tag (a phone photograph's EXIF orientation) is
// applied on load: sizes are always those of the upright picture. Files are
// read, never mapped, and a file that another program shortens while it is
// read is damaged, not a picture with a grey or black part.

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;
class QRect;

namespace lk {

class PictureFile;

class Picture {
public:
    // Pictures decoded whole may have no more pixels than this; they are
    // refused before they are decoded. The decoded picture of that size stays
    // within a few hundred megabytes.
    static constexpr qint64 kMaxPixels = 100'000'000;
    // A sequential (not progressive) JPEG is reduced inside its decoder, which
    // holds only a band of the picture at a time, so it may be larger when it
    // is loaded at a fit size: the 108-megapixel photographs of today's
    // phones, and more.
    static constexpr qint64 kMaxReducedJpegPixels = 250'000'000;

    enum class LoadResult {
        Ok,
        NotAPicture,  // no picture, not a regular file, or a format we do not read
        TooLarge,     // more pixels than the limit above
        Damaged,      // a JPEG or PNG that ends before its end marker, or whose data is
                      // corrupt; a BMP shorter than its header says; a file cut while read
        NameNotUtf8,  // no such file, and the name was not UTF-8 before it was decoded
                      // (its bytes are lost: the file cannot be opened by it)
    };

    // The size a file's picture has, upright, read from its header without
    // decoding it; size is set only when the result is Ok. Ok means the
    // picture can be loaded at some fit size: a JPEG of up to
    // kMaxReducedJpegPixels may still be TooLarge for loading whole.
    static LoadResult probe(const QString& path, QSize* size);
    // The same for a file opened already (PictureFile::openForReading).
    static LoadResult probe(PictureFile& file, QSize* size);

    bool load(const QString& path) { return loadChecked(path) == LoadResult::Ok; }
    // Loads the whole picture, upright. With a fit size (upright, too)
    // smaller than the picture, a JPEG is decoded straight at that size (the
    // decoder's own reduction, then smooth scaling for the rest), which saves
    // the memory and time of the full picture; other formats are always
    // loaded whole, a PNG at 8 bits per channel whatever its depth. The
    // caller compares the loaded size with the fit size.
    LoadResult loadChecked(const QString& path, QSize fitSize = QSize());
    // The same for a file opened already: the picture is checked against
    // the size it had when it was opened.
    LoadResult loadChecked(PictureFile& file, QSize fitSize = QSize());
    void destroy() { attach(QImage()); }
    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    const QImage& image() const { return image_; }
    void attach(QImage image) {
        image_ = std::move(image);
        stretchCache_ = QImage();
    }
    // Hands the picture over and leaves this one empty.
    QImage detach() {
        QImage out = std::move(image_);
        image_ = QImage();
        stretchCache_ = QImage();
        return out;
    }

    // Makes the picture opaque: every pixel keeps the colour values stored
    // for it, whatever its alpha was (a fully transparent red pixel stays red).
    void dropAlpha();

    // Saves with the encoder of the extension (JPEG at its default settings).
    // The file is written beside its place and moved there only when complete,
    // so a failed save never leaves a half-written file under the name.
    bool save(const QString& path) const;

    // The whole picture scaled to the size (in pixels) with smooth
    // (averaging) scaling, carrying the device pixel ratio given.
    QImage stretched(QSize size, qreal ratio = 1) const;
    // Copies the whole picture into the rectangle with smooth (averaging)
    // scaling. On a surface with a device pixel ratio above 1 the stretch is
    // made at the surface's own pixels, so it is as sharp as the screen.
    bool stretchTo(QPainter& p, const QRect& target) const;

private:
    QImage image_;
    // The last stretch, kept until the picture, the size or the ratio changes.
    mutable QImage stretchCache_;
};

}  // namespace lk
