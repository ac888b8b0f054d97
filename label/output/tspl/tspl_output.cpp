#include "tspl_output.h"

#include "barcode_cache.h"
#include "barcode_check.h"
#include "barcode_dots.h"
#include "label_run.h"
#include "tspl_barcode.h"
#include "tspl_commands.h"
#include "zpl_ink.h"
#include "zpl_ink_ahead.h"
#include "zpl_label_dots.h"
#include "zpl_output.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The file of what every label shares, and the prefix of the files of
// recurring texts (eight of A–Z and 0–9 in all, and ".BMP").
constexpr QByteArrayView kDesignFile = "LKDESIGN.BMP";
constexpr QByteArrayView kTextPrefix = "LKF";
// What the stored texts may take of the printer's memory at once; a text
// that would go past it goes with its label instead.
constexpr qsizetype kStoredTextBudget = qsizetype(512) << 10;
// A thread drawing texts ahead of the writer for each this many labels.
constexpr long long kLabelsForAThread = 100;
// What is written to the file at once.
constexpr qsizetype kWriteChunk = qsizetype(256) << 10;

QByteArray number(int n) { return QByteArray::number(n); }

using Ink = ZplInk;

// A text that recurs over the run: how often, the first and last labels
// that need it, and once stored, its file and place.
struct Recurring {
    int count = 0;
    long long first = -1;
    long long last = -1;
    QByteArray file;  // empty while not stored
    QPoint at;
    qsizetype bytes = 0;
};
using RecurringTexts = std::vector<QHash<QString, Recurring>>;

// Whether label `k` draws the text `key` of an element that changes as
// `change` says: one that changes with the carton, or recurs no more than
// once, on every label; a recurring one on the first label that has it.
bool drawnOnLabel(const QHash<QString, Recurring>& recurring, ElementChange change, const QString& key, long long k) {
    if (change == ElementChange::WithCarton) return true;
    const auto found = recurring.constFind(key);
    if (found == recurring.constEnd() || found->count <= 1) return true;
    return found->first == k;
}

// The labels of a job in TSPL, one at a time.
class TsplLabels {
public:
    TsplLabels(const PrintJobRecord& job, const LabelCanvas& canvas, QSizeF labelMm, int copies,
               const TsplSettings& settings, ZplDesignReuse design);

    // The job's settings, and the stored design: sent before the first label.
    QByteArray start();
    // Label `k` of the run, for `carton`, with the files stored for it
    // before and those no longer needed removed after. False, with the
    // reason in *refusal, when a barcode cannot be placed.
    bool label(long long k, int carton, ZplDrawnLabel drawn, QByteArray& out, QString* refusal);
    // Removes what is still stored.
    QByteArray end();
    // What draws a label's texts ahead on another thread, as label() would.
    ZplInkAhead::MakeDrawer aheadDrawer(const LabelRun& run) const;

private:
    void addText(std::size_t index, const QString& key, int carton, const lk::CartonContext& context, bool barcodeText,
                 QByteArray& before, QByteArray& body);
    bool addBarcode(std::size_t index, int carton, const lk::CartonContext& context, QByteArray& before,
                    QByteArray& body, QString* refusal);
    // Whether the design has ink in `rect`, where a stored text would be
    // drawn over it: such a text goes as a BITMAP, which leaves the ink under
    // its white, whatever a printer's PUTBMP does with white.
    bool designInkIn(const QRect& rect) const;
    void countRecurring();

    const PrintJobRecord& job_;
    const LabelCanvas& canvas_;
    int copies_ = 1;
    TsplSettings settings_;
    ZplDesignReuse reuse_;
    QSizeF labelMm_;
    LabelStyle style_;
    std::vector<ElementChange> changes_;
    ZplLabelDots dots_;
    Ink design_;
    QByteArray designOnLabel_;  // what draws the design on every label
    RecurringTexts recurring_;
    std::shared_ptr<const RecurringTexts> recurrence_;
    ZplDrawnLabel drawn_;
    qsizetype storedBytes_ = 0;
    int names_ = 0;
    // The stored texts to remove after each label, by the label's index.
    QHash<long long, std::vector<std::pair<QByteArray, qsizetype>>> lastUse_;
};

TsplLabels::TsplLabels(const PrintJobRecord& job, const LabelCanvas& canvas, QSizeF labelMm, int copies,
                       const TsplSettings& settings, ZplDesignReuse design)
    : job_(job), canvas_(canvas), copies_(std::max(1, copies)), settings_(settings), reuse_(design), labelMm_(labelMm) {
    dots_ = zplLabelDots(job, canvas.size, labelMm);
    style_ = labelStyle(job, canvas.size.width(), canvas.size.height());
    for (std::size_t i = 0; i < style_.elements.size(); ++i) changes_.push_back(elementChange(style_, i));
    recurring_.resize(style_.elements.size());
    countRecurring();
    recurrence_ = std::make_shared<const RecurringTexts>(recurring_);
}

QByteArray TsplLabels::start() {
    QByteArray out = "SIZE " + lk::tsplMm(labelMm_.width()) + " mm," + lk::tsplMm(labelMm_.height()) + " mm\r\n";
    out += "GAP " + lk::tsplMm(settings_.gapMm) + " mm,0 mm\r\n";
    // The label's top comes out of the printer first, as ZPL prints it.
    out += "DIRECTION 1,0\r\n";
    out += "REFERENCE " + number(dots_.home.x()) + ',' + number(dots_.home.y()) + "\r\n";
    design_ = zplDesignInk(canvas_, style_, dots_, job_.firstNumber, reuse_).ink;
    if (design_.isEmpty()) return out;
    if (settings_.storeDesign) {
        out += lk::tsplStoredBitmap(kDesignFile, design_.bitmap);
        designOnLabel_ = lk::tsplRecalledBitmap(design_.at, kDesignFile);
    } else {
        designOnLabel_ = lk::tsplBitmap(design_.at, design_.bitmap);
    }
    return out;
}

void TsplLabels::countRecurring() {
    // Without file memory nothing is stored: every text goes with its label.
    if (!settings_.storeDesign) return;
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

bool TsplLabels::designInkIn(const QRect& rect) const {
    if (design_.isEmpty()) return false;
    const QRect area =
        rect.intersected(QRect(design_.at, QSize(design_.bitmap.width, design_.bitmap.height))).translated(-design_.at);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (design_.bitmap.dot(x, y)) return true;
    return false;
}

ZplInkAhead::MakeDrawer TsplLabels::aheadDrawer(const LabelRun& run) const {
    return [this, &run, recurrence = recurrence_] {
        // The thread's own style: its fonts belong to the thread.
        auto style = std::make_shared<LabelStyle>(labelStyle(job_, canvas_.size.width(), canvas_.size.height()));
        const ZplPlace place = dots_.place();
        return [this, &run, recurrence, style, place](long long k) {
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
                drawn.texts[i] = ZplDrawnText{zplFieldInk(canvas_, place, *style, i, carton, context, barcodeText),
                                              std::nullopt};
            }
            return drawn;
        };
    };
}

void TsplLabels::addText(std::size_t index, const QString& key, int carton, const lk::CartonContext& context,
                         bool barcodeText, QByteArray& before, QByteArray& body) {
    Recurring* r = nullptr;
    if (changes_[index] != ElementChange::WithCarton) {
        auto found = recurring_[index].find(key);
        if (found != recurring_[index].end() && found->count > 1) r = &*found;
    }
    if (r && !r->file.isEmpty()) {
        body += lk::tsplRecalledBitmap(r->at, r->file);
        return;
    }
    std::optional<ZplDrawnText> drawn;
    if (index < drawn_.texts.size()) drawn = std::exchange(drawn_.texts[index], std::nullopt);
    if (!drawn) drawn = ZplDrawnText{zplFieldInk(canvas_, dots_.place(), style_, index, carton, context, barcodeText),
                                     std::nullopt};
    const Ink& ink = drawn->ink;
    if (ink.isEmpty()) return;
    if (r && storedBytes_ + ink.bitmap.bytes() <= kStoredTextBudget &&
        !designInkIn(QRect(ink.at, QSize(ink.bitmap.rowBytes * 8, ink.bitmap.height)))) {
        r->file = kTextPrefix.toByteArray() + QByteArray::number(++names_, 36).toUpper().rightJustified(5, '0') + ".BMP";
        r->at = ink.at;
        r->bytes = ink.bitmap.bytes();
        storedBytes_ += r->bytes;
        before += lk::tsplStoredBitmap(r->file, ink.bitmap);
        body += lk::tsplRecalledBitmap(r->at, r->file);
        lastUse_[r->last].emplace_back(r->file, r->bytes);
        return;
    }
    body += lk::tsplBitmap(ink.at, ink.bitmap);
}

bool TsplLabels::addBarcode(std::size_t index, int carton, const lk::CartonContext& context, QByteArray& before,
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
    const int dpi = job_.printer.dpi;
    const ZplBarcodeDots place = zplBarcodeDots(dots_, barcode.symbology, *encoding.symbol, layout.symbol, dpi);
    lk::TsplBarcodeField field =
        lk::tsplBarcodeField(barcode.symbology, data, *encoding.symbol, place.box, place.moduleDots, dots_.turned());
    if (field.asPicture && !encoding.symbol->drawable) {
        // A picture takes libzint's own modules: the same size and place.
        encoding = cachedBarcode(style_.barcodeCache, barcode.symbology, data, BarcodeNeed::Modules);
        if (encoding.ok())
            field = lk::tsplBarcodeField(barcode.symbology, data, *encoding.symbol, place.box, place.moduleDots,
                                         dots_.turned());
    }
    if (field.commands.isEmpty() || !QRect(QPoint(0, 0), dots_.labelDots).contains(field.symbolDots)) {
        *refusal = elementName(job_.elements, index) + QStringLiteral("在箱号 ") + QString::number(carton) +
                   QStringLiteral("：按 %1 dpi 打印机的整点印出时会超出标签边缘，请把条码的框加宽或移离边缘").arg(dpi);
        return false;
    }
    body += field.commands;
    if (layout.textCell > 0) addText(index, data, carton, context, true, before, body);
    return true;
}

bool TsplLabels::label(long long k, int carton, ZplDrawnLabel drawn, QByteArray& out, QString* refusal) {
    drawn_ = std::move(drawn);
    const lk::CartonContext context = cartonContext(style_, carton);
    QByteArray before;
    QByteArray body = "CLS\r\n" + designOnLabel_;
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
    out += before;
    out += body;
    out += "PRINT 1," + number(copies_) + "\r\n";
    // The texts no later label needs leave the printer's memory.
    if (const auto done = lastUse_.constFind(k); done != lastUse_.constEnd()) {
        for (const auto& [file, bytes] : *done) {
            out += lk::tsplDeletedFile(file);
            storedBytes_ -= bytes;
        }
        lastUse_.remove(k);
    }
    return true;
}

QByteArray TsplLabels::end() {
    QByteArray out;
    for (const auto& files : std::as_const(lastUse_))
        for (const auto& stored : files) out += lk::tsplDeletedFile(stored.first);
    if (!design_.isEmpty() && settings_.storeDesign) out += lk::tsplDeletedFile(kDesignFile);
    return out;
}

}  // namespace

QString tsplLabelSizeRefusal(QSizeF labelMm) {
    // A hundredth of a millimetre over is the paper's rounding, not a larger label.
    constexpr double kRounding = 0.01;
    if (labelMm.width() <= kZplMaxLabelWidthMm + kRounding && labelMm.height() <= kZplMaxLabelLengthMm + kRounding)
        return QString();
    return QStringLiteral("标签 %1 × %2 mm 过大，无法用 TSPL 打印：标签打印机的标签最宽 %3 mm、最长 %4 mm")
        .arg(labelMm.width(), 0, 'g', 6)
        .arg(labelMm.height(), 0, 'g', 6)
        .arg(kZplMaxLabelWidthMm)
        .arg(kZplMaxLabelLengthMm);
}

SheetsWritten writeTsplJob(const QString& path, QSizeF labelMm, int copies, const LabelCanvas& canvas,
                           const PrintJobRecord& job, const TsplSettings& settings, const SheetProgress& labelDone,
                           const SheetStop& stop, const std::function<void()>& begun, QString* refusal,
                           int drawingThreads, ZplDesignReuse design) {
    if (const QString tooLarge = tsplLabelSizeRefusal(labelMm); !tooLarge.isEmpty()) {
        if (refusal) *refusal = tooLarge;
        return SheetsWritten::Refused;
    }
    const LabelRun run(job);
    const long long labels = run.sheets();
    if (labels == 0) {
        if (begun) begun();
        return SheetsWritten::Complete;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return SheetsWritten::NotStarted;
    if (begun) begun();
    TsplLabels tspl(job, canvas, labelMm, copies, settings, design);
    // The labels' texts are drawn ahead on other threads, as for ZPL
    // (zpl_output.cpp): declared after `tspl` and `run`, so that its
    // threads end before either goes.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = drawingThreads >= 0
                            ? drawingThreads
                            : static_cast<int>(std::min<long long>(cores, labels / kLabelsForAThread));
    ZplInkAhead ahead(labels, threads, tspl.aheadDrawer(run));
    QByteArray pending = tspl.start();
    bool written = true;
    const auto flush = [&](bool all) {
        if (pending.size() < kWriteChunk && !all) return;
        written = written && out.write(pending) == pending.size();
        pending.clear();
    };
    QString why;
    for (long long k = 0; k < labels; ++k) {
        const std::vector<int> cartons = run.sheet(k);
        const int carton = cartons.empty() ? LabelRun::kEmptyCell : cartons.front();
        ZplDrawnLabel drawn = ahead.take(k);
        if (carton != LabelRun::kEmptyCell && !tspl.label(k, carton, std::move(drawn), pending, &why)) {
            if (refusal) *refusal = why;
            return SheetsWritten::Refused;
        }
        flush(false);
        if (labelDone) labelDone(k + 1, labels);
        if (k + 1 < labels && stop && stop()) return SheetsWritten::Stopped;
    }
    pending += tspl.end();
    flush(true);
    written = written && out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    return written ? SheetsWritten::Complete : SheetsWritten::Failed;
}
