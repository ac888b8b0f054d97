#include "barcode_check.h"

#include "barcode_cache.h"
#include "carton_ssccs.h"
#include "label_render.h"
#include "label_run.h"
#include "output_format.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Below this many cartons the check runs on the calling thread alone.
constexpr std::size_t kCartonsForThreads = 2000;

// A share of the run's cartons, [begin, end) of its order, checked by a
// thread of its own; its symbols go to the drawing's lane of the same number.
struct Part {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The answer so far, shared by the check's threads: the first element
// refused, at the first carton of the run found for it. A thread looks only
// at what can still change it.
class FirstRefusal {
public:
    // `found` is set at the first refusal and when the check cannot go on;
    // `abandon`, set by others, ends the check.
    FirstRefusal(std::atomic<bool>* found, const std::atomic<bool>* abandon) : found_(found), abandon_(abandon) {}

    // Whether element `index` at the run's position `i` can still change the answer.
    bool needed(int index, std::size_t i) {
        if (halted_.load(std::memory_order_relaxed) || (abandon_ && abandon_->load(std::memory_order_relaxed)))
            return false;
        if (!any_.load(std::memory_order_acquire)) return true;
        const std::lock_guard lock(mutex_);
        return index < element_ || (index == element_ && i < position_);
    }
    void refuse(std::size_t i, BarcodeRefusal refusal) {
        {
            const std::lock_guard lock(mutex_);
            if (any_ && !(refusal.element < element_ || (refusal.element == element_ && i < position_))) return;
            element_ = refusal.element;
            position_ = i;
            refusal_ = std::move(refusal);
            any_ = true;
        }
        if (found_) *found_ = true;
    }
    // Out of memory: every thread stops.
    void halt() {
        halted_ = true;
        if (found_) *found_ = true;
    }
    std::optional<BarcodeRefusal> first() {
        const std::lock_guard lock(mutex_);
        if (!any_) return std::nullopt;
        return refusal_;
    }

private:
    std::atomic<bool>* found_;
    const std::atomic<bool>* abandon_;
    std::atomic<bool> any_ = false;
    std::atomic<bool> halted_ = false;
    std::mutex mutex_;
    int element_ = 0;
    std::size_t position_ = 0;
    BarcodeRefusal refusal_;
};

// Every carton of the part, its barcode elements (`elements`, ascending)
// one after the other: the drawing takes a carton's symbols together.
void checkPart(const PrintJobRecord& job, const LabelStyle& style, const std::vector<int>& elements,
               const std::vector<int>& cartons, Part part, int lane, FirstRefusal& first) {
    // A label printer draws a 2-D symbol itself from its command: the job
    // needs to know only that it encodes, and how large it is.
    const BarcodeNeed need = jobFormat(job).barcodes;
    // The last data found good of each element: the cartons of a row often share theirs.
    std::vector<QString> good(elements.size());
    for (std::size_t i = part.begin; i < part.end && first.needed(elements.front(), i); ++i) {
        const int carton = cartons[i];
        const lk::CartonContext context = cartonContext(style, carton);
        for (std::size_t k = 0; k < elements.size(); ++k) {
            const int index = elements[k];
            // The later elements are further from the answer still.
            if (!first.needed(index, i)) break;
            const auto e = static_cast<std::size_t>(index);
            const BarcodeElement& element = std::get<BarcodeElement>(job.elements[e]);
            const BarcodeElementStyle& barcode = std::get<BarcodeElementStyle>(style.elements[e]);
            if (element.sscc) {
                const lk::SsccResult sscc = lk::cartonSscc(*element.sscc, carton, job.ssccs.get());
                if (!sscc.ok()) {
                    first.refuse(i, {index, carton, lk::ssccErrorText(sscc.error, *element.sscc)});
                    continue;
                }
            }
            const QString data = barcodeElementData(barcode, context);
            if (!good[k].isNull() && data == good[k]) continue;
            const BarcodeEncoding encoding = style.barcodeCache
                                                 ? style.barcodeCache->checked(element.symbology, data, need, lane)
                                                 : encodeBarcode(element.symbology, data, need);
            if (!encoding.ok()) {
                first.refuse(i, {index, carton, encoding.error});
                continue;
            }
            good[k] = data;
        }
    }
}

// The check of the job: what holds whatever the carton, then with
// everyCarton each part of the cartons on a thread of its own.
std::optional<BarcodeRefusal> checkRun(const PrintJobRecord& job, bool everyCarton, const std::vector<int>& cartons,
                                       const std::vector<Part>& parts, FirstRefusal& first) {
    // Label pixels do not matter here: only the fields and the data.
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);
    // An element refused whatever the carton is the answer unless one
    // before it refuses a carton: only those are encoded.
    std::vector<int> elements;
    for (std::size_t e = 0; e < job.elements.size(); ++e) {
        const BarcodeElement* element = std::get_if<BarcodeElement>(&job.elements[e]);
        if (!element) continue;
        const BarcodeElementStyle& barcode = std::get<BarcodeElementStyle>(style.elements[e]);
        const int index = static_cast<int>(e);
        if (!barcode.data.isValid()) {
            first.refuse(0, {index, 0, barcode.data.error()});
            break;
        }
        if (element->sscc) {
            const lk::SsccError definition = lk::checkSsccDefinition(*element->sscc);
            if (definition != lk::SsccError::None) {
                first.refuse(0, {index, 0, lk::ssccErrorText(definition, *element->sscc)});
                break;
            }
        }
        elements.push_back(index);
    }
    if (!everyCarton || elements.empty()) return first.first();

    // Out of memory on a helper (or no room for its stack) ends the check
    // as on this thread: the others stop, and it is thrown here.
    std::exception_ptr failed;
    std::mutex failing;
    const auto guarded = [&](std::size_t t) {
        try {
            checkPart(job, style, elements, cartons, parts[t], static_cast<int>(t), first);
        } catch (...) {
            const std::lock_guard lock(failing);
            if (!failed) failed = std::current_exception();
            first.halt();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts.size());
    for (std::size_t t = 1; t < parts.size(); ++t) {
        try {
            helpers.emplace_back(guarded, t);
        } catch (...) {
            const std::lock_guard lock(failing);
            if (!failed) failed = std::make_exception_ptr(std::bad_alloc());
            first.halt();
            break;
        }
    }
    if (!parts.empty()) guarded(0);
    for (std::thread& h : helpers) h.join();
    if (failed) std::rethrow_exception(failed);
    return first.first();
}

}  // namespace

std::optional<BarcodeRefusal> barcodeRefusal(const PrintJobRecord& job, bool everyCarton, int threadsAsked) {
    if (countOf(job.elements, ElementKind::Barcode) == 0) return std::nullopt;
    const std::vector<int> cartons = everyCarton ? LabelRun(job).cartons() : std::vector<int>();
    // A long run's symbols are encoded on every core: encoding is most of
    // the check.
    const std::size_t cores = threadsAsked > 0 ? static_cast<std::size_t>(threadsAsked) : std::thread::hardware_concurrency();
    const std::size_t threads = cartons.size() < kCartonsForThreads ? 1 : std::clamp<std::size_t>(cores, 1, 8);
    std::vector<Part> parts;
    for (std::size_t t = 0; t < threads; ++t) parts.push_back({cartons.size() * t / threads, cartons.size() * (t + 1) / threads});
    FirstRefusal first(nullptr, nullptr);
    return checkRun(job, everyCarton, cartons, parts, first);
}

QString barcodeRefusalMessage(const PrintJobRecord& job, const BarcodeRefusal& refusal) {
    QString out = elementName(job.elements, static_cast<std::size_t>(refusal.element));
    if (refusal.carton > 0) out += QStringLiteral("在箱号 ") + QString::number(refusal.carton);
    return out + QStringLiteral("：") + refusal.reason;
}

BarcodeCheckBeside::BarcodeCheckBeside(const PrintJobRecord& job, int lanes)
    : job_(job), stop_(std::make_shared<std::atomic<bool>>(false)), abandon_(std::make_shared<std::atomic<bool>>(false)) {
    if (countOf(job.elements, ElementKind::Barcode) == 0) return;
    const int count = std::max(1, lanes);
    if (job.barcodeCache) job.barcodeCache->handOver(count);
    check_ = std::async(std::launch::async, [&job, count, stop = stop_, abandon = abandon_] {
        // Each lane's share of the cartons: those on its share of the sheets.
        const LabelRun run(job);
        const long long sheets = run.sheets();
        std::vector<Part> parts;
        for (int i = 0; i < count; ++i) {
            const SheetShare share = sheetShare(sheets, count, i);
            parts.push_back({static_cast<std::size_t>(run.firstLabel(share.first)),
                             static_cast<std::size_t>(run.firstLabel(share.end))});
        }
        FirstRefusal first(stop.get(), abandon.get());
        return checkRun(job, true, run.cartons(), parts, first);
    });
}

BarcodeCheckBeside::~BarcodeCheckBeside() {
    if (!check_.valid()) return;
    *abandon_ = true;
    if (job_.barcodeCache) job_.barcodeCache->drawingEnded();
    check_.wait();
}

std::optional<BarcodeRefusal> BarcodeCheckBeside::result() {
    if (!check_.valid()) return std::nullopt;
    // The drawing is over: the check's waiting for it ends, and it goes
    // through the rest of the run on its own.
    if (job_.barcodeCache) job_.barcodeCache->drawingEnded();
    return check_.get();
}
