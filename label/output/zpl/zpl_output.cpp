#include "zpl_output.h"

#include "barcode_cache.h"
#include "barcode_check.h"
#include "barcode_dots.h"
#include "label_run.h"
#include "zpl_barcode.h"
#include "zpl_design_dots.h"
#include "zpl_graphic.h"
#include "zpl_ink.h"
#include "zpl_ink_ahead.h"
#include "zpl_label_dots.h"

#include <QDataStream>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The graphic of what every label shares, and the prefix of the graphics of
// recurring texts (one to eight of A–Z and 0–9 in all).
constexpr QByteArrayView kDesignGraphic = "LKDESIGN";
constexpr QByteArrayView kFieldPrefix = "LKF";
// What the stored texts may take of the printer's memory at once,
// uncompressed; a text that would go past it goes with its label instead.
constexpr qsizetype kStoredTextBudget = qsizetype(1) << 20;
// A thread drawing texts ahead of the writer for each this many labels.
constexpr long long kLabelsForAThread = 100;
// What is written to the file at once.
constexpr qsizetype kWriteChunk = qsizetype(256) << 10;

QByteArray number(int n) { return QByteArray::number(n); }

using Ink = ZplInk;
using Columns = ZplColumns;

// Whether column x of `a` and column bx of `b` (of the same height) are alike.
bool sameColumn(const Columns& a, int x, const Columns& b, int bx) {
    return a.stride == b.stride && std::memcmp(a.column(x), b.column(bx), a.stride) == 0;
}

// Columns [from, to) of a bitmap as a bitmap of their own.
lk::ZplBitmap bitmapColumns(const lk::ZplBitmap& b, int from, int to) {
    lk::ZplBitmap out;
    out.width = to - from;
    out.height = b.height;
    out.rowBytes = (out.width + 7) / 8;
    out.bits = QByteArray(out.bytes(), '\0');
    if (out.width <= 0) return out;
    // Each byte of a row is the 8 dots from its column on, taken across the
    // two bytes they lie in; the dots past the last column stay white.
    const auto* bits = reinterpret_cast<const uchar*>(b.bits.constData());
    auto* outBits = reinterpret_cast<uchar*>(out.bits.data());
    const int shift = from % 8;
    const auto lastMask = static_cast<uchar>(0xFF << ((8 - out.width % 8) % 8));
    for (int y = 0; y < b.height; ++y) {
        const uchar* row = bits + static_cast<qsizetype>(y) * b.rowBytes;
        uchar* outRow = outBits + static_cast<qsizetype>(y) * out.rowBytes;
        for (int o = 0; o < out.rowBytes; ++o) {
            const int at = from / 8 + o;
            const unsigned high = at < b.rowBytes ? row[at] : 0;
            const unsigned low = at + 1 < b.rowBytes ? row[at + 1] : 0;
            outRow[o] = static_cast<uchar>(((high << 8 | low) << shift) >> 8);
        }
        outRow[out.rowBytes - 1] &= lastMask;
    }
    return out;
}

// A text that recurs over the run: how often, the last label that needs it,
// and once stored, its name and place.
struct Recurring {
    int count = 0;
    long long first = -1;
    long long last = -1;
    QByteArray name;  // empty while not stored
    QPoint at;
    qsizetype bytes = 0;
};

// A piece of a text's picture kept in the printer's memory: columns at its
// start or its end that the labels before had alike.
struct StoredPiece {
    QByteArray name;  // empty: none
    lk::ZplBitmap bitmap;
    Columns columns;
};

// What a text that changes on every label carries from one label to the
// next: its last picture, and the pieces of it stored.
struct Carried {
    Ink previous;
    Columns previousColumns;
    StoredPiece head, tail;
};

// The labels of a job in ZPL, one at a time.
class ZplLabels {
public:
    ZplLabels(const PrintJobRecord& job, const LabelCanvas& canvas, QSizeF labelMm, int copies,
              ZplDesignReuse design);

    // The graphic every label recalls, stored: sent before the first label.
    QByteArray storedDesign();
    // Label `k` of the run, for `carton`, with the graphics stored for it
    // before and those no longer needed removed after. False, with the
    // reason in *refusal, when a barcode cannot be placed.
    // The texts drawn ahead for it are used where they fit.
    bool label(long long k, int carton, ZplDrawnLabel drawn, QByteArray& out, QString* refusal);
    // Removes what is still stored.
    QByteArray end();
    // What draws a label's texts ahead on another thread: those of its
    // texts the label will draw, as label() would draw them. Valid once
    // it is made, for as long as this object and `run` live.
    ZplInkAhead::MakeDrawer aheadDrawer(const LabelRun& run) const;

private:
    // The ink of element `index` alone for a carton (of a barcode its text
    // line alone), drawn by the renderer in the label's dots.
    Ink fieldInk(std::size_t index, int carton, const lk::CartonContext& context, bool barcodeText);
    // A field text of the label: with its label when it is new, else
    // stored (before) and recalled.
    void addText(std::size_t index, const QString& key, int carton, const lk::CartonContext& context, bool barcodeText,
                 QByteArray& before, QByteArray& body);
    bool addBarcode(std::size_t index, int carton, const lk::CartonContext& context, QByteArray& before,
                    QByteArray& body, QString* refusal);
    // A text picture that is not stored whole: what it shares with the
    // element's picture on the label before (a number's "C/NO. " and
    // "/1000", an SSCC's company prefix) goes as pieces stored once and
    // recalled, the rest as a graphic of its own. The pieces are columns
    // cut at columns without ink, so that together they are the picture
    // dot for dot.
    void addChanging(std::size_t index, const Ink& ink, const std::optional<Columns>& drawnColumns, QByteArray& before,
                     QByteArray& body);
    QByteArray storePiece(StoredPiece& piece, lk::ZplBitmap bitmap);
    void retire(StoredPiece& piece);
    // Counts, over the run, the texts that may recur.
    void countRecurring();
    QString barcodeMessage(std::size_t index, int carton) const;

    const PrintJobRecord& job_;
    const LabelCanvas& canvas_;
    int copies_ = 1;
    int dpi_ = 0;
    ZplDesignReuse reuse_;
    LabelStyle style_;
    std::vector<ElementChange> changes_;
    QSize labelDots_;
    QTransform toDots_;  // canvas pixels to the label's dots
    QRectF labelArea_;   // the label in canvas pixels (empty: the whole canvas)
    ZplPlace place_;
    bool turned_ = false;
    QPoint home_;        // ^LH
    QByteArray header_;
    Ink design_;
    // The texts that may recur, by element and text (a barcode's by its data).
    std::vector<QHash<QString, Recurring>> recurring_;
    // How often each of them recurs and where first, as counted before the
    // first label: what the threads drawing ahead go by.
    std::shared_ptr<const std::vector<QHash<QString, Recurring>>> recurrence_;
    // The texts of the label being written that were drawn ahead.
    ZplDrawnLabel drawn_;
    qsizetype storedBytes_ = 0;
    int names_ = 0;
    // The stored texts to remove after each label, by the label's index:
    // their names and sizes.
    QHash<long long, std::vector<std::pair<QByteArray, qsizetype>>> lastUse_;
    std::vector<Carried> carried_;
    // The stored pieces no longer needed, removed after the label.
    QByteArray retired_;
};

ZplLabels::ZplLabels(const PrintJobRecord& job, const LabelCanvas& canvas, QSizeF labelMm, int copies,
                     ZplDesignReuse design)
    : job_(job), canvas_(canvas), copies_(std::max(1, copies)), dpi_(job.printer.dpi), reuse_(design) {
    const ZplLabelDots geometry = zplLabelDots(job, canvas.size, labelMm);
    labelDots_ = geometry.labelDots;
    toDots_ = geometry.toDots;
    labelArea_ = geometry.labelArea;
    home_ = geometry.home;
    style_ = labelStyle(job, canvas.size.width(), canvas.size.height());
    for (std::size_t i = 0; i < style_.elements.size(); ++i) changes_.push_back(elementChange(style_, i));
    place_ = ZplPlace{labelDots_, toDots_, labelArea_};
    turned_ = geometry.turned();
    header_ = "^XA^PW" + number(labelDots_.width()) + "^LL" + number(labelDots_.height()) + "^LH" + number(home_.x()) +
              ',' + number(home_.y()) + "^CI28";
    recurring_.resize(style_.elements.size());
    carried_.resize(style_.elements.size());
    countRecurring();
    recurrence_ = std::make_shared<const std::vector<QHash<QString, Recurring>>>(recurring_);
}

QByteArray ZplLabels::storedDesign() {
    // What every label shares: the picture and the elements that never
    // change, barcodes aside (the printer draws those).
    const ZplDesignInk shared =
        zplDesignInk(canvas_, style_, ZplLabelDots{labelDots_, toDots_, labelArea_, home_}, job_.firstNumber, reuse_);
    const ZplDesignDots* drawn = shared.drawnFrom;
    design_ = shared.ink;
    if (design_.isEmpty()) return {};
    // Compressing the graphic is most of what is left of a run from kept
    // dots: the data kept with them serves when the graphic is the same.
    QByteArray data = drawn ? drawn->graphicDataOf(design_.bitmap) : QByteArray();
    // Kept dots whose graphic came out otherwise this time (the fixed
    // elements drawn in a face that has changed since) are left to be kept
    // again with this run's graphic, which the next run then sends as it is.
    const bool refresh = drawn && data.isEmpty() && reuse_.keep;
    if (data.isEmpty()) data = lk::zplGraphicData(design_.bitmap);
    if (refresh) *reuse_.keep = *drawn;
    if ((shared.recorded || refresh) && reuse_.keep->isValid()) {
        reuse_.keep->graphic = design_.bitmap;
        reuse_.keep->graphicData = data;
    }
    return lk::zplStoredGraphic(kDesignGraphic, design_.bitmap, data) + '\n';
}

void ZplLabels::countRecurring() {
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < style_.elements.size(); ++i) {
        const ElementStyle& e = style_.elements[i];
        if (changes_[i] == ElementChange::WithCarton) continue;
        if (std::holds_alternative<TextElementStyle>(e) && changes_[i] == ElementChange::WithRow) counted.push_back(i);
        if (const auto* b = std::get_if<BarcodeElementStyle>(&e); b && b->humanReadable) counted.push_back(i);
    }
    if (counted.empty()) return;
    const std::vector<int> cartons = LabelRun(job_).cartons();
    for (std::size_t k = 0; k < cartons.size(); ++k) {
        const lk::CartonContext context = cartonContext(style_, cartons[k]);
        for (std::size_t i : counted) {
            const ElementStyle& e = style_.elements[i];
            const QString key = std::holds_alternative<TextElementStyle>(e)
                                    ? std::get<TextElementStyle>(e).text.expand(context)
                                    : barcodeElementData(std::get<BarcodeElementStyle>(e), context);
            Recurring& r = recurring_[i][key];
            if (r.count++ == 0) r.first = static_cast<long long>(k);
            r.last = static_cast<long long>(k);
        }
    }
}

Ink ZplLabels::fieldInk(std::size_t index, int carton, const lk::CartonContext& context, bool barcodeText) {
    return zplFieldInk(canvas_, place_, style_, index, carton, context, barcodeText);
}

// Whether a label draws the text `key` of element `index`: a text that
// changes with the carton, or recurs no more than once, on every label; a
// recurring one on the first label that has it, where it is stored. (A
// recurring text over the printer's budget is drawn on later labels too,
// by the writer itself.)
bool drawnOnLabel(const QHash<QString, Recurring>& recurring, ElementChange change, const QString& key, long long k) {
    if (change == ElementChange::WithCarton) return true;
    const auto found = recurring.constFind(key);
    if (found == recurring.constEnd() || found->count <= 1) return true;
    return found->first == k;
}

ZplInkAhead::MakeDrawer ZplLabels::aheadDrawer(const LabelRun& run) const {
    return [this, &run, recurrence = recurrence_] {
        // The thread's own style: its fonts belong to the thread.
        auto style = std::make_shared<LabelStyle>(labelStyle(job_, canvas_.size.width(), canvas_.size.height()));
        return [this, &run, recurrence, style](long long k) {
            ZplDrawnLabel drawn;
            const std::vector<int> cartons = run.sheet(k);
            if (cartons.empty() || cartons.front() == LabelRun::kEmptyCell) return drawn;
            const int carton = cartons.front();
            const lk::CartonContext context = cartonContext(*style, carton);
            drawn.texts.resize(style->elements.size());
            for (std::size_t i = 0; i < style->elements.size(); ++i) {
                const ElementStyle& e = style->elements[i];
                QString key;
                bool barcodeText = false;
                if (const auto* b = std::get_if<BarcodeElementStyle>(&e)) {
                    if (!b->humanReadable) continue;
                    key = barcodeElementData(*b, context);
                    barcodeText = true;
                } else if (const auto* t = std::get_if<TextElementStyle>(&e)) {
                    if (changes_[i] == ElementChange::Never) continue;
                    key = t->text.expand(context);
                } else if (!std::holds_alternative<NumberElementStyle>(e)) {
                    continue;
                }
                if (!drawnOnLabel((*recurrence)[i], changes_[i], key, k)) continue;
                ZplDrawnText text;
                text.ink = zplFieldInk(canvas_, place_, *style, i, carton, context, barcodeText);
                // The writer compares a text drawn on every label with the label before's.
                if (changes_[i] == ElementChange::WithCarton || !(*recurrence)[i].contains(key) ||
                    (*recurrence)[i].value(key).count <= 1)
                    text.columns = zplColumnsOf(text.ink.bitmap);
                drawn.texts[i] = std::move(text);
            }
            return drawn;
        };
    };
}

void ZplLabels::addText(std::size_t index, const QString& key, int carton, const lk::CartonContext& context,
                        bool barcodeText, QByteArray& before, QByteArray& body) {
    Recurring* r = nullptr;
    if (changes_[index] != ElementChange::WithCarton) {
        auto found = recurring_[index].find(key);
        if (found != recurring_[index].end() && found->count > 1) r = &*found;
    }
    if (r && !r->name.isEmpty()) {
        body += lk::zplRecalledGraphic(r->at, r->name);
        return;
    }
    std::optional<ZplDrawnText> drawn;
    if (index < drawn_.texts.size()) drawn = std::exchange(drawn_.texts[index], std::nullopt);
    if (!drawn) drawn = ZplDrawnText{fieldInk(index, carton, context, barcodeText), std::nullopt};
    const Ink& ink = drawn->ink;
    if (ink.isEmpty()) return;
    if (r && storedBytes_ + ink.bitmap.bytes() <= kStoredTextBudget) {
        r->name = kFieldPrefix.toByteArray() + QByteArray::number(++names_, 36).toUpper().rightJustified(5, '0');
        r->at = ink.at;
        r->bytes = ink.bitmap.bytes();
        storedBytes_ += r->bytes;
        before += lk::zplStoredGraphic(r->name, ink.bitmap) + '\n';
        body += lk::zplRecalledGraphic(r->at, r->name);
        lastUse_[r->last].emplace_back(r->name, r->bytes);
        return;
    }
    addChanging(index, ink, drawn->columns, before, body);
}

QByteArray ZplLabels::storePiece(StoredPiece& piece, lk::ZplBitmap bitmap) {
    if (storedBytes_ + bitmap.bytes() > kStoredTextBudget) return {};
    piece.name = kFieldPrefix.toByteArray() + QByteArray::number(++names_, 36).toUpper().rightJustified(5, '0');
    piece.bitmap = std::move(bitmap);
    piece.columns = zplColumnsOf(piece.bitmap);
    storedBytes_ += piece.bitmap.bytes();
    return lk::zplStoredGraphic(piece.name, piece.bitmap) + '\n';
}

void ZplLabels::retire(StoredPiece& piece) {
    if (piece.name.isEmpty()) return;
    retired_ += "^IDR:" + piece.name + ".GRF^FS";
    storedBytes_ -= piece.bitmap.bytes();
    piece = StoredPiece();
}

void ZplLabels::addChanging(std::size_t index, const Ink& ink, const std::optional<Columns>& drawnColumns,
                            QByteArray& before, QByteArray& body) {
    // A piece is worth storing when it is this many dots wide.
    constexpr int kLeastPiece = 16;
    Carried& c = carried_[index];
    const lk::ZplBitmap& now = ink.bitmap;
    const Columns columns = drawnColumns ? *drawnColumns : zplColumnsOf(now);
    const int end = columns.inkEnd;
    const Columns& last = c.previousColumns;
    const bool comparable = !c.previous.isEmpty() && c.previous.bitmap.height == now.height;
    const int lastEnd = comparable ? last.inkEnd : 0;

    // The start: the stored head when the picture begins with it and has
    // no ink in the column after it; else what it shares with the picture
    // before, up to a column without ink.
    int headEnd = 0;
    if (!c.head.name.isEmpty()) {
        const lk::ZplBitmap& head = c.head.bitmap;
        bool alike = head.height == now.height && head.width < end && columns.blank[head.width];
        for (int x = 0; alike && x < head.width; ++x) alike = sameColumn(columns, x, c.head.columns, x);
        if (alike) headEnd = head.width;
        else retire(c.head);
    }
    if (headEnd == 0 && comparable) {
        int blank = -1;
        for (int x = 0; x < std::min(end, lastEnd) && sameColumn(columns, x, last, x); ++x)
            if (columns.blank[x]) blank = x;
        if (blank >= kLeastPiece) {
            before += storePiece(c.head, bitmapColumns(now, 0, blank));
            if (!c.head.name.isEmpty()) headEnd = blank;
        }
    }
    // The end likewise, from the last column with ink, after the head.
    int tailStart = end;
    if (!c.tail.name.isEmpty()) {
        const lk::ZplBitmap& tail = c.tail.bitmap;
        const int from = end - tail.width;
        bool alike = tail.height == now.height && from - 1 >= headEnd && columns.blank[from - 1];
        for (int x = 0; alike && x < tail.width; ++x) alike = sameColumn(columns, from + x, c.tail.columns, x);
        if (alike) tailStart = from;
        else retire(c.tail);
    }
    if (tailStart == end && comparable) {
        int blank = -1;
        for (int i = 1; i <= std::min(end - headEnd, lastEnd) && sameColumn(columns, end - i, last, lastEnd - i); ++i)
            if (columns.blank[end - i]) blank = end - i;
        if (blank >= 0 && end - (blank + 1) >= kLeastPiece) {
            before += storePiece(c.tail, bitmapColumns(now, blank + 1, end));
            if (!c.tail.name.isEmpty()) tailStart = blank + 1;
        }
    }

    if (headEnd > 0) body += lk::zplRecalledGraphic(ink.at, c.head.name);
    if (tailStart < end) body += lk::zplRecalledGraphic(ink.at + QPoint(tailStart, 0), c.tail.name);
    if (headEnd == 0 && tailStart == end) {
        body += lk::zplGraphicField(ink.at, now);
    } else {
        QPoint offset;
        const lk::ZplBitmap middle = zplCutToInk(bitmapColumns(now, headEnd, tailStart), &offset);
        if (!middle.isEmpty()) body += lk::zplGraphicField(ink.at + QPoint(headEnd, 0) + offset, middle);
    }
    c.previous = ink;
    c.previousColumns = columns;
}

QString ZplLabels::barcodeMessage(std::size_t index, int carton) const {
    return elementName(job_.elements, index) + QStringLiteral("在箱号 ") + QString::number(carton) +
           QStringLiteral("：按 %1 dpi 打印机的整点印出时会超出标签边缘，请把条码的框加宽或移离边缘").arg(dpi_);
}

bool ZplLabels::addBarcode(std::size_t index, int carton, const lk::CartonContext& context, QByteArray& before,
                           QByteArray& body, QString* refusal) {
    const auto& barcode = std::get<BarcodeElementStyle>(style_.elements[index]);
    const QString data = barcodeElementData(barcode, context);
    // The printer draws the symbol from its command: its size is enough,
    // unless it goes as a picture of its modules (below).
    BarcodeEncoding encoding = cachedBarcode(style_.barcodeCache, barcode.symbology, data, BarcodeNeed::Size);
    if (data.isEmpty() || !encoding.ok()) {
        // The check before printing refuses such a job; said here too, so
        // that no label goes without its barcode.
        *refusal = barcodeRefusalMessage(
            job_, BarcodeRefusal{static_cast<int>(index), carton,
                                 encoding.ok() ? QStringLiteral("条码内容为空") : encoding.error});
        return false;
    }
    const BarcodeLayout layout = barcodeLayout(barcode, *encoding.symbol, style_.textRuns.get());
    const ZplBarcodeDots place = zplBarcodeDots(ZplLabelDots{labelDots_, toDots_, labelArea_, home_},
                                                barcode.symbology, *encoding.symbol, layout.symbol, dpi_);
    const QRect box = place.box;
    const int module = place.moduleDots;
    const lk::ZplTurn turn = turned_ ? lk::ZplTurn::Quarter : lk::ZplTurn::None;
    lk::ZplBarcodeField field = lk::zplBarcodeField(barcode.symbology, data, *encoding.symbol, box, module, turn);
    if (field.asPicture && !encoding.symbol->drawable) {
        // A picture takes libzint's own modules: the same size and place.
        encoding = cachedBarcode(style_.barcodeCache, barcode.symbology, data, BarcodeNeed::Modules);
        if (encoding.ok()) field = lk::zplBarcodeField(barcode.symbology, data, *encoding.symbol, box, module, turn);
    }
    if (field.commands.isEmpty() || !QRect(QPoint(0, 0), labelDots_).contains(field.symbolDots)) {
        *refusal = barcodeMessage(index, carton);
        return false;
    }
    body += field.commands;
    if (layout.textCell > 0) addText(index, data, carton, context, true, before, body);
    return true;
}

bool ZplLabels::label(long long k, int carton, ZplDrawnLabel drawn, QByteArray& out, QString* refusal) {
    drawn_ = std::move(drawn);
    const lk::CartonContext context = cartonContext(style_, carton);
    QByteArray before;
    QByteArray body = header_;
    if (!design_.isEmpty()) body += lk::zplRecalledGraphic(design_.at, kDesignGraphic);
    for (std::size_t i = 0; i < style_.elements.size(); ++i) {
        const ElementStyle& e = style_.elements[i];
        if (std::holds_alternative<BarcodeElementStyle>(e)) {
            if (!addBarcode(i, carton, context, before, body, refusal)) return false;
        } else if (std::holds_alternative<NumberElementStyle>(e)) {
            addText(i, QString(), carton, context, false, before, body);
        } else if (const auto* text = std::get_if<TextElementStyle>(&e); text && changes_[i] != ElementChange::Never) {
            addText(i, text->text.expand(context), carton, context, false, before, body);
        }
    }
    if (copies_ > 1) body += "^PQ" + number(copies_);
    out += before;
    out += body;
    out += "^XZ\n";
    // The texts and pieces no later label needs leave the printer's memory.
    QByteArray removed = std::exchange(retired_, QByteArray());
    if (const auto done = lastUse_.constFind(k); done != lastUse_.constEnd()) {
        for (const auto& [name, bytes] : *done) {
            removed += "^IDR:" + name + ".GRF^FS";
            storedBytes_ -= bytes;
        }
        lastUse_.remove(k);
    }
    if (!removed.isEmpty()) out += "^XA" + removed + "^XZ\n";
    return true;
}

QByteArray ZplLabels::end() {
    QByteArray out;
    for (const auto& names : std::as_const(lastUse_))
        for (const auto& stored : names) out += "^IDR:" + stored.first + ".GRF^FS";
    for (Carried& c : carried_) {
        retire(c.head);
        retire(c.tail);
    }
    out += std::exchange(retired_, QByteArray());
    if (!design_.isEmpty()) out += "^IDR:" + kDesignGraphic.toByteArray() + ".GRF^FS";
    return out.isEmpty() ? out : "^XA" + out + "^XZ\n";
}

}  // namespace

int zplDotsPerMm(int dpi) {
    switch (dpi) {
        case 300: return 12;
        case 600: return 24;
        default: return 8;
    }
}

ZplDesignPlacement zplDesignPlacement(const PrintJobRecord& job, QSize canvas, QSizeF labelMm) {
    const ZplLabelDots g = zplLabelDots(job, canvas, labelMm);
    ZplDesignPlacement out;
    out.labelDots = g.labelDots;
    // Every number as its bits: a placement that differs anywhere is another.
    QDataStream s(&out.bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    s << canvas << g.labelDots << g.labelArea << kZplDesignStripRows;
    s << g.toDots.m11() << g.toDots.m12() << g.toDots.m13() << g.toDots.m21() << g.toDots.m22() << g.toDots.m23()
      << g.toDots.m31() << g.toDots.m32() << g.toDots.m33();
    return out;
}

QString zplLabelSizeRefusal(QSizeF labelMm) {
    // A hundredth of a millimetre over is the paper's rounding, not a larger label.
    constexpr double kRounding = 0.01;
    if (labelMm.width() <= kZplMaxLabelWidthMm + kRounding && labelMm.height() <= kZplMaxLabelLengthMm + kRounding)
        return QString();
    return QStringLiteral("标签 %1 × %2 mm 过大，无法用 ZPL 打印：标签打印机的标签最宽 %3 mm、最长 %4 mm")
        .arg(labelMm.width(), 0, 'g', 6)
        .arg(labelMm.height(), 0, 'g', 6)
        .arg(kZplMaxLabelWidthMm)
        .arg(kZplMaxLabelLengthMm);
}

SheetsWritten writeZplJob(const QString& path, QSizeF labelMm, int copies, const LabelCanvas& canvas,
                          const PrintJobRecord& job, const SheetProgress& labelDone, const SheetStop& stop,
                          const std::function<void()>& begun, QString* refusal, int drawingThreads,
                          ZplDesignReuse design) {
    if (const QString tooLarge = zplLabelSizeRefusal(labelMm); !tooLarge.isEmpty()) {
        if (refusal) *refusal = tooLarge;
        return SheetsWritten::Refused;
    }
    const LabelRun run(job);
    const long long labels = run.sheets();
    if (labels == 0) {
        if (begun) begun();
        return SheetsWritten::Complete;
    }
    // Opened here, as for a PDF: a device written to directly is judged by
    // its writes alone.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return SheetsWritten::NotStarted;
    if (begun) begun();
    ZplLabels zpl(job, canvas, labelMm, copies, design);
    // The labels' texts are drawn ahead on every core, from before the
    // shared graphic is drawn, while this thread writes the labels in
    // order. Declared after `zpl` and `run`: its threads end before either
    // goes. A thread drawing ahead loads its own fonts, which costs as much
    // as drawing a few dozen labels: a short run is drawn by the writer
    // alone, a longer one by a thread for each so many labels.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = drawingThreads >= 0
                            ? drawingThreads
                            : static_cast<int>(std::min<long long>(cores, labels / kLabelsForAThread));
    ZplInkAhead ahead(labels, threads, zpl.aheadDrawer(run));
    QByteArray pending = zpl.storedDesign();
    bool written = true;
    const auto flush = [&](bool all) {
        if (pending.size() < kWriteChunk && !all) return;
        written = written && out.write(pending) == pending.size();
        pending.clear();
    };
    QString why;
    for (long long k = 0; k < labels; ++k) {
        // One label a page: the page's one carton.
        const std::vector<int> cartons = run.sheet(k);
        const int carton = cartons.empty() ? LabelRun::kEmptyCell : cartons.front();
        ZplDrawnLabel drawn = ahead.take(k);
        if (carton != LabelRun::kEmptyCell && !zpl.label(k, carton, std::move(drawn), pending, &why)) {
            if (refusal) *refusal = why;
            return SheetsWritten::Refused;
        }
        flush(false);
        if (labelDone) labelDone(k + 1, labels);
        if (k + 1 < labels && stop && stop()) return SheetsWritten::Stopped;
    }
    pending += zpl.end();
    flush(true);
    written = written && out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    return written ? SheetsWritten::Complete : SheetsWritten::Failed;
}
