#pragma once
// A picture of a label (图片: a logo), fitted into its box with its
// proportions kept and centred in it.
//
// The picture is kept as the mark keeps it, PNG or JPEG bytes (a BMP
// becomes PNG when it is taken in), and decoded once: every copy of the
// element, every label of a run and every sheet share the one decoded
// image, so a PDF file holds it once however many labels show it.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The bytes a picture may have, and the pixels it may decode to (those of
// the platform's pictures), whether alone or all of a mark's together.
constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxPicturePixels = 100'000'000;

class LabelPicture {
public:
    LabelPicture() = default;

    // The picture of PNG, JPEG or BMP bytes; nothing, with the reason in
    // *error, for anything else, a damaged picture, or one past the limits
    // (maxPixels: what is left of a mark's pixels).
    static std::optional<LabelPicture> decode(const QByteArray& bytes, QString* error,
                                              qint64 maxPixels = kMaxPicturePixels);

    bool isNull() const { return image_.isNull(); }
    // PNG or JPEG bytes, as a mark keeps them.
    const QByteArray& bytes() const { return bytes_; }
    // "png" or "jpeg".
    const char* format() const { return jpeg_ ? "jpeg" : "png"; }
    bool isJpeg() const { return jpeg_; }
    // The decoded picture, upright, shared by every copy.
    const QImage& image() const { return image_; }
    qint64 pixels() const { return static_cast<qint64>(image_.width()) * image_.height(); }

    bool operator==(const LabelPicture& other) const { return bytes_ == other.bytes_; }

private:
    QByteArray bytes_;
    QImage image_;
    bool jpeg_ = false;
};

struct PictureElement {
    double xRatio = 0;       // the box's top-left corner / label width
    double yRatio = 0;       // the box's top-left corner / label height
    double widthRatio = 0;   // the box's width / label width
    double heightRatio = 0;  // the box's height / label height
    LabelPicture picture;
    // The file the mark names for it, as an absolute path; empty: embedded
    // in the mark.
    QString file;

    bool operator==(const PictureElement&) const = default;
};
