#include "barcode_check.h"

#include "barcode_cache.h"
#include "carton_ssccs.h"
#include "label_render.h"
#include "label_run.h"
#include "output_format.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Below this many cartons the check runs on the calling thread alone.
constexpr std::size_t kCartonsForThreads = 2000;

// The first carton of cartons[begin, end) whose data the element cannot
// have, as its index and the refusal; `stop` is the lowest index refused so
// far by any thread, beyond which this one need not look.
std::optional<std::pair<std::size_t, BarcodeRefusal>> firstRefused(const PrintJobRecord& job, const LabelStyle& style,
                                                                   int index, const std::vector<int>& cartons,
                                                                   std::size_t begin, std::size_t end,
                                                                   std::atomic<std::size_t>& stop) {
    const BarcodeElement& element = std::get<BarcodeElement>(job.elements[static_cast<std::size_t>(index)]);
    const BarcodeElementStyle& barcode = std::get<BarcodeElementStyle>(style.elements[static_cast<std::size_t>(index)]);
    // A label printer draws a 2-D symbol itself from its command: the job
    // needs to know only that it encodes, and how large it is.
    const BarcodeNeed need = jobFormat(job).barcodes;
    // The last data found good: the cartons of a row often share theirs.
    QString good;
    for (std::size_t i = begin; i < end && i < stop.load(std::memory_order_relaxed); ++i) {
        const int carton = cartons[i];
        if (element.sscc) {
            const lk::SsccResult sscc = lk::cartonSscc(*element.sscc, carton, job.ssccs.get());
            if (!sscc.ok())
                return std::pair{i, BarcodeRefusal{index, carton, lk::ssccErrorText(sscc.error, *element.sscc)}};
        }
        const QString data = barcodeElementData(barcode, cartonContext(style, carton));
        if (!good.isNull() && data == good) continue;
        const BarcodeEncoding encoding = cachedBarcode(style.barcodeCache, element.symbology, data, need);
        if (!encoding.ok()) return std::pair{i, BarcodeRefusal{index, carton, encoding.error}};
        good = data;
    }
    return std::nullopt;
}

}  // namespace

std::optional<BarcodeRefusal> barcodeRefusal(const PrintJobRecord& job, bool everyCarton, int threadsAsked) {
    if (countOf(job.elements, ElementKind::Barcode) == 0) return std::nullopt;
    const std::vector<int> cartons = LabelRun(job).cartons();
    // Label pixels do not matter here: only the fields and the data.
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);
    // A long run's symbols are encoded on every core: encoding is most of
    // the check, and the encodings are kept for the print.
    const std::size_t cores = threadsAsked > 0 ? static_cast<std::size_t>(threadsAsked) : std::thread::hardware_concurrency();
    const std::size_t threads = cartons.size() < kCartonsForThreads ? 1 : std::clamp<std::size_t>(cores, 1, 8);
    for (std::size_t e = 0; e < job.elements.size(); ++e) {
        const BarcodeElement* barcodeElement = std::get_if<BarcodeElement>(&job.elements[e]);
        if (!barcodeElement) continue;
        const BarcodeElement& element = *barcodeElement;
        const BarcodeElementStyle& barcode = std::get<BarcodeElementStyle>(style.elements[e]);
        const int index = static_cast<int>(e);
        if (!barcode.data.isValid()) return BarcodeRefusal{index, 0, barcode.data.error()};
        if (element.sscc) {
            const lk::SsccError definition = lk::checkSsccDefinition(*element.sscc);
            if (definition != lk::SsccError::None)
                return BarcodeRefusal{index, 0, lk::ssccErrorText(definition, *element.sscc)};
        }
        if (!everyCarton) continue;
        std::atomic<std::size_t> stop{cartons.size()};
        std::vector<std::optional<std::pair<std::size_t, BarcodeRefusal>>> found(threads);
        const auto part = [&](std::size_t t) {
            const std::size_t begin = cartons.size() * t / threads;
            const std::size_t end = cartons.size() * (t + 1) / threads;
            found[t] = firstRefused(job, style, index, cartons, begin, end, stop);
            if (found[t]) {
                std::size_t seen = stop.load();
                while (found[t]->first < seen && !stop.compare_exchange_weak(seen, found[t]->first)) {
                }
            }
        };
        // Out of memory on a helper (or no room for its stack) ends the
        // check as on this thread: the others stop, and it is thrown here.
        std::exception_ptr failed;
        std::mutex failing;
        const auto guarded = [&](std::size_t t) {
            try {
                part(t);
            } catch (...) {
                const std::lock_guard lock(failing);
                if (!failed) failed = std::current_exception();
                stop = 0;
            }
        };
        std::vector<std::thread> helpers;
        helpers.reserve(threads);
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(guarded, t);
            } catch (...) {
                const std::lock_guard lock(failing);
                if (!failed) failed = std::make_exception_ptr(std::bad_alloc());
                stop = 0;
                break;
            }
        }
        guarded(0);
        for (std::thread& h : helpers) h.join();
        if (failed) std::rethrow_exception(failed);
        // The first carton of the run refused, whichever thread found it.
        for (const auto& f : found)
            if (f) return f->second;
    }
    return std::nullopt;
}

QString barcodeRefusalMessage(const PrintJobRecord& job, const BarcodeRefusal& refusal) {
    QString out = elementName(job.elements, static_cast<std::size_t>(refusal.element));
    if (refusal.carton > 0) out += QStringLiteral("在箱号 ") + QString::number(refusal.carton);
    return out + QStringLiteral("：") + refusal.reason;
}
