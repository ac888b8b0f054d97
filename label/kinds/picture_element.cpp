#include "picture_element.h"

#include "png_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

namespace {

QString tooLarge(QSize size) {
    return QStringLiteral("图片过大（%1 × %2 像素；一个唛头的图片合计最多 %3 万像素）")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels / 10000);
}

}  // namespace

std::optional<LabelPicture> LabelPicture::decode(const QByteArray& bytes, QString* error, qint64 maxPixels) {
    auto fail = [error](const QString& why) -> std::optional<LabelPicture> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxPictureBytes)
        return fail(QStringLiteral("图片过大（最多 %1 MB）").arg(kMaxPictureBytes / (1024 * 1024)));
    // By content, never by a name: a picture is what its first bytes say.
    const char* format = nullptr;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) format = "png";
    else if (bytes.startsWith("\xFF\xD8\xFF")) format = "jpeg";
    else if (bytes.startsWith("BM")) format = "bmp";
    if (!format) return fail(QStringLiteral("不是 PNG、JPEG 或 BMP 图片"));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LabelPicture out;
    if (std::strcmp(format, "png") == 0) {
        // The platform's own reader: 8 bits a channel, quiet, its size read
        // before anything is decoded.
        QSize size;
        if (lk::readPngSize(buffer, &size) != lk::PngReadResult::Ok || size.isEmpty())
            return fail(QStringLiteral("图片已损坏，无法读取"));
        if (static_cast<qint64>(size.width()) * size.height() > std::min(maxPixels, kMaxPicturePixels))
            return fail(tooLarge(size));
        if (lk::readPng8(buffer, &out.image_) != lk::PngReadResult::Ok || out.image_.isNull())
            return fail(QStringLiteral("图片已损坏，无法读取"));
        out.bytes_ = bytes;
        return out;
    }
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);  // a photograph's orientation tag
    // The size is read from the header: a picture past the limit is refused
    // before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return fail(QStringLiteral("图片无法读取"));
    if (static_cast<qint64>(size.width()) * size.height() > std::min(maxPixels, kMaxPicturePixels))
        return fail(tooLarge(size));
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 8 / (1024 * 1024) + 1));
    if (!reader.read(&out.image_) || out.image_.isNull()) return fail(QStringLiteral("图片已损坏，无法读取"));
    out.jpeg_ = std::strcmp(format, "jpeg") == 0;
    if (std::strcmp(format, "bmp") == 0) {
        // A mark keeps PNG, which every program reads and which is smaller.
        QBuffer png(&out.bytes_);
        png.open(QIODevice::WriteOnly);
        if (!QImageWriter(&png, "png").write(out.image_)) return fail(QStringLiteral("图片无法转换为 PNG"));
    } else {
        out.bytes_ = bytes;
    }
    return out;
}
