#include "zpl_design_dots.h"

#include <cstring>

QImage ZplDesignDots::strip(int top, int rows) const {
    if (!isValid() || top < 0 || rows <= 0 || top + rows > size.height()) return QImage();
    const int width = size.width();
    const auto* from = reinterpret_cast<const uchar*>(pixels.constData()) +
                       static_cast<qsizetype>(top) * width * bytesPerDot();
    // The kept rows as they lie, converted by Qt's own converters: red, green
    // and blue bytes, or one grey byte, to opaque RGB32 (each value kept).
    const QImage kept(from, width, rows, static_cast<qsizetype>(width) * bytesPerDot(),
                      grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    return kept.convertToFormat(QImage::Format_RGB32);
}

QByteArray ZplDesignDots::graphicDataOf(const lk::ZplBitmap& bitmap) const {
    const bool same = !graphicData.isEmpty() && !bitmap.isEmpty() && graphic.width == bitmap.width &&
                      graphic.height == bitmap.height && graphic.rowBytes == bitmap.rowBytes &&
                      graphic.bits == bitmap.bits;
    // Kept data went through a file others may have written: it is sent
    // only when it is this graphic's data and nothing else.
    return same && lk::isZplGraphicDataOf(graphicData, bitmap) ? graphicData : QByteArray();
}

ZplDesignDotsRecorder::ZplDesignDotsRecorder(QSize labelDots) {
    dots_.size = labelDots;
    dots_.pixels.reserve(dots_.expectedBytes());
}

void ZplDesignDotsRecorder::add(const QImage& strip) {
    if (!keepable_) return;
    if (strip.format() != QImage::Format_RGB32 || strip.width() != dots_.size.width() ||
        rows_ + strip.height() > dots_.size.height()) {
        keepable_ = false;
        return;
    }
    const int width = strip.width();
    const qsizetype at = dots_.pixels.size();
    dots_.pixels.resize(at + static_cast<qsizetype>(width) * strip.height() * 3);
    auto* to = reinterpret_cast<uchar*>(dots_.pixels.data()) + at;
    for (int y = 0; y < strip.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
        for (int x = 0; x < width; ++x, to += 3) {
            const QRgb c = line[x];
            if (qAlpha(c) != 0xFF) {
                keepable_ = false;
                return;
            }
            to[0] = static_cast<uchar>(qRed(c));
            to[1] = static_cast<uchar>(qGreen(c));
            to[2] = static_cast<uchar>(qBlue(c));
        }
    }
    rows_ += strip.height();
}

ZplDesignDots ZplDesignDotsRecorder::takeDots() {
    ZplDesignDots out = std::move(dots_);
    dots_ = ZplDesignDots();
    if (!keepable_ || rows_ != out.size.height()) return ZplDesignDots();
    // A grey design (a scanned drawing, a black and white page) keeps one
    // byte a dot.
    const auto* rgb = reinterpret_cast<const uchar*>(out.pixels.constData());
    const qsizetype dots = out.pixels.size() / 3;
    bool grey = true;
    for (qsizetype i = 0; i < dots && grey; ++i) grey = rgb[3 * i] == rgb[3 * i + 1] && rgb[3 * i] == rgb[3 * i + 2];
    if (grey) {
        QByteArray one(dots, Qt::Uninitialized);
        auto* to = reinterpret_cast<uchar*>(one.data());
        for (qsizetype i = 0; i < dots; ++i) to[i] = rgb[3 * i];
        out.pixels = std::move(one);
        out.grey = true;
    }
    return out;
}
