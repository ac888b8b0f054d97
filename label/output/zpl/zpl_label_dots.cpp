/*
 * Places a print job's label in printer dots, draws what every label shares into one one-bit
 * bitmap, and maps a barcode's symbol box onto whole dots. zplLabelDots rounds the label size and
 * calibration offset to dots and builds the canvas-to-dots transform; the other two functions take
 * its result. zplDesignInk draws the picture and the never-changing elements in strips of rows,
 * copies each strip into the whole bitmap, then cuts that bitmap to its ink.
 */
#include "zpl_label_dots.h"

#include "barcode_dots.h"
#include "image_allocation.h"
#include "sheet_layout.h"
#include "zpl_output.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

// Each side is rounded to whole dots and kept at least 1: a 100 mm width at 8 dots per mm gives
// 800 dots.
ZplLabelDots zplLabelDots(const PrintJobRecord& job, QSize canvas, QSizeF labelMm) {
    ZplLabelDots g;
    const int dotsPerMm = zplDotsPerMm(job.printer.dpi);
    g.labelDots = QSize(std::max(1, static_cast<int>(std::lround(labelMm.width() * dotsPerMm))),
                        std::max(1, static_cast<int>(std::lround(labelMm.height() * dotsPerMm))));
    const SheetLook look = sheetLook(job);
    const bool designOnly = look.designOnly && !look.designRect.isEmpty();
    const bool kept = look.keepProportions || designOnly;
    g.labelArea = designOnly ? labelArea(canvas, look.designRect, true) : QRectF();
    // The offset is split by sign: -2 mm across at 8 dots per mm gives -16, so home.x stays 0 and
    // the dots themselves shift 16 left.
    const QPoint offset(static_cast<int>(std::lround(job.offsetXmm * dotsPerMm)),
                        static_cast<int>(std::lround(job.offsetYmm * dotsPerMm)));
    g.home = QPoint(std::max(0, offset.x()), std::max(0, offset.y()));
    const QPoint below(std::min(0, offset.x()), std::min(0, offset.y()));
    g.toDots = labelTransform(canvas, g.labelDots, 1, 0, kept, g.labelArea, kept) *
               QTransform::fromTranslate(below.x(), below.y());
    return g;
}

ZplDesignInk zplDesignInk(const LabelCanvas& canvas, const LabelStyle& style, const ZplLabelDots& dots, int anyCarton,
                          ZplDesignReuse reuse) {
    LabelParts parts;
    // Only elements that never change and are not barcodes are drawn here.
    parts.element = [&style](std::size_t i) {
        return elementChange(style, i) == ElementChange::Never &&
               !std::holds_alternative<BarcodeElementStyle>(style.elements[i]);
    };
    const QSize size = dots.labelDots;
    lk::ZplBitmap whole;
    whole.width = size.width();
    whole.height = size.height();
    // Each row rounds up to whole bytes: 812 dots take 102 bytes.
    whole.rowBytes = (whole.width + 7) / 8;
    whole.bits = QByteArray(whole.bytes(), '\0');
    ZplDesignInk out;
    // The picture's dots kept from an earlier run stand in for the picture;
    // else, when asked, those the picture draws are kept. Either way the
    // elements are drawn over the picture's dots as drawLabel draws them
    // over the picture: the same transform and clip, on the same pixels.
    const ZplDesignDots* drawn = reuse.drawn && reuse.drawn->isValid() && reuse.drawn->size == size ? reuse.drawn : nullptr;
    std::optional<ZplDesignDotsRecorder> recorder;
    // Recording happens only when no usable kept dots exist, keeping is asked for and there is a
    // picture.
    if (!drawn && reuse.keep && !canvas.picture.isNull()) recorder.emplace(size);
    LabelParts pictureOnly;
    pictureOnly.element = [](std::size_t) { return false; };
    LabelParts overPicture = parts;
    overPicture.picture = false;
    // A label 1200 dots high is drawn as strips starting at rows 0, 512 and 1024, the last 176
    // rows high.
    for (int top = 0; top < size.height(); top += kZplDesignStripRows) {
        const int rows = std::min(kZplDesignStripRows, size.height() - top);
        // Shifting by -top makes row 0 of the strip row `top` of the label.
        const QTransform toStrip = dots.toDots * QTransform::fromTranslate(0, -top);
        QImage strip;
        if (drawn) {
            strip = drawn->strip(top, rows);
        } else {
            strip = QImage(size.width(), rows, QImage::Format_RGB32);
            strip.fill(Qt::white);
        }
        lk::requireAllocated(strip);
        {
            QPainter p(&strip);
            if (recorder) {
                // The picture alone is drawn and recorded first; the elements then go over it
                // without drawing the picture again.
                drawLabel(p, canvas, toStrip, style, anyCarton, dots.labelArea, pictureOnly);
                recorder->add(strip);
            }
            drawLabel(p, canvas, toStrip, style, anyCarton, dots.labelArea, drawn || recorder ? overPicture : parts);
        }
        const lk::ZplBitmap bits = lk::zplBitmap(strip);
        // The strip has the label's width, so its packed rows sit at the whole bitmap's row
        // stride, starting at row `top`.
        std::memcpy(whole.bits.data() + static_cast<qsizetype>(top) * whole.rowBytes, bits.bits.constData(),
                    bits.bits.size());
    }
    if (recorder) {
        *reuse.keep = recorder->takeDots();
        out.recorded = true;
    }
    out.drawnFrom = drawn;
    // Cutting to ink writes where the ink begins into ink.at.
    out.ink.bitmap = zplCutToInk(whole, &out.ink.at);
    return out;
}

ZplBarcodeDots zplBarcodeDots(const ZplLabelDots& dots, BarcodeSymbology symbology, const BarcodeSymbol& encoded,
                              const QRectF& symbol, int dpi) {
    const QRectF onLabel = dots.toDots.mapRect(symbol);
    const auto dot = [](double v) { return static_cast<int>(std::lround(v)); };
    ZplBarcodeDots out;
    // QRect corners are inclusive, hence the -1: edges rounded to 10 and 111 give a box 101 dots
    // wide.
    out.box = QRect(QPoint(dot(onLabel.left()), dot(onLabel.top())),
                    QPoint(dot(onLabel.right()) - 1, dot(onLabel.bottom()) - 1));
    // On a turned label, the module is worked out in the symbol's own frame, not in the label's
    // axes.
    out.moduleDots = lk::symbolModuleDots(symbology, encoded, lk::symbolFrame(out.box, dots.turned()).size(), dpi);
    return out;
}
