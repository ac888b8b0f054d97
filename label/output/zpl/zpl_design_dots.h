#pragma once
// The design picture of a ZPL job as it lies in the label's dots: what the
// picture alone makes of each strip of the stored graphic, before the fixed
// elements are drawn over it. A front end may keep these dots from one run
// and hand them to the next run of the same design and placement, which
// then never decodes the design: each strip starts from the kept dots and
// the elements are drawn over them as over the picture, so the graphic is
// the same dot for dot.

#include "zpl_graphic.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

struct ZplDesignDots {
    QSize size;          // the label's dots
    bool grey = false;   // one byte a dot (red, green and blue alike); else three: red, green, blue
    QByteArray pixels;   // rows from the top, without padding
    // The one-bit graphic the run that kept the dots stored (the dots with
    // the fixed elements over them, cut to their ink), and its data as the
    // job carries it. A later run whose graphic is the same, bit for bit,
    // sends that data again instead of compressing it anew; one whose fixed
    // elements came out otherwise compresses its own. Empty: none kept.
    lk::ZplBitmap graphic;
    QByteArray graphicData;

    int bytesPerDot() const { return grey ? 1 : 3; }
    qsizetype expectedBytes() const {
        return size.isEmpty() ? 0 : static_cast<qsizetype>(size.width()) * size.height() * bytesPerDot();
    }
    bool isValid() const { return !size.isEmpty() && pixels.size() == expectedBytes(); }

    // The kept graphic's data when `bitmap` is that graphic and the data is
    // its data and nothing else (isZplGraphicDataOf); else empty.
    QByteArray graphicDataOf(const lk::ZplBitmap& bitmap) const;

    // Rows [top, top + rows) as an opaque RGB32 strip, as the picture drew them.
    QImage strip(int top, int rows) const;
};

// Collects the strips the picture draws, top to bottom, into dots to keep.
class ZplDesignDotsRecorder {
public:
    explicit ZplDesignDotsRecorder(QSize labelDots);
    // A strip of the label's width, RGB32. A strip with a dot that is not
    // opaque cannot be kept (its strip would not come back the same).
    void add(const QImage& strip);
    // The dots, grey when every dot is; invalid when a strip could not be kept
    // or the strips do not cover the label.
    ZplDesignDots takeDots();

private:
    ZplDesignDots dots_;
    int rows_ = 0;
    bool keepable_ = true;
};

// Which design dots a ZPL job draws from, and where it leaves those it draws.
struct ZplDesignReuse {
    // Dots of an earlier run for the same design and placement: the strips
    // start from them and the canvas's picture is not drawn (it may be null).
    const ZplDesignDots* drawn = nullptr;
    // Drawn from the picture: the dots are left here, for later runs; and
    // kept dots whose stored graphic came out otherwise, with this run's.
    ZplDesignDots* keep = nullptr;
};
