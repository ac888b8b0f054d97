#pragma once
// Whether every barcode element of a job can be made into a symbol for every
// carton of the run, before anything prints: its data template names only
// fields the job can fill, its SSCC definition is sound and each carton
// fits the digits the prefix leaves, and the symbology encodes each carton's
// data without refusal or warning. Cartons that share their data (a
// template with no carton field) are encoded once; the encodings go to the
// print through the job's barcode cache (barcode_cache.h).

#include "print_job_record.h"

#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

struct BarcodeRefusal {
    int element = 0;  // the barcode element's place among the job's elements, counting from 0
    int carton = 0;   // the first carton refused; 0 when the element is refused whatever the carton
    QString reason;
};

// The first refusal: that of the first element refused, for the first
// carton of the run it refuses. With everyCarton false only what holds
// whatever the carton (templates and SSCC definitions), without encoding a
// symbol. A long run is encoded on `threads` threads (0: one for each core).
std::optional<BarcodeRefusal> barcodeRefusal(const PrintJobRecord& job, bool everyCarton = true, int threads = 0);

// "第 2 个条码（GS1-128）在箱号 7：" or "第 2 个条码（GS1-128）：", then the reason.
QString barcodeRefusalMessage(const PrintJobRecord& job, const BarcodeRefusal& refusal);

// The check of every carton's symbols beside the drawing of the job
// (larkspan-print), the same check as barcodeRefusal(): started here, on
// threads of its own, one for each of the drawing's `lanes` (the threads a
// long PDF job is drawn on, each a share of its sheets in order; one for a
// ZPL job). Each symbol is handed to the drawing as it comes to the carton,
// the check no more than a small window ahead of it, so that it is encoded
// once and the run's memory does not grow with its length. Nothing of the
// job may be kept or handed on before result() said nothing was refused.
// A job without barcodes checks nothing.
class BarcodeCheckBeside {
public:
    BarcodeCheckBeside(const PrintJobRecord& job, int lanes);
    // Stops the check if it still runs, and waits for it.
    ~BarcodeCheckBeside();
    BarcodeCheckBeside(const BarcodeCheckBeside&) = delete;
    BarcodeCheckBeside& operator=(const BarcodeCheckBeside&) = delete;

    // Whether the drawing should stop: a carton is refused, or the check
    // could not go on.
    bool stopsDrawing() const { return stop_->load(); }
    // Once the drawing is over (however it ended): the check's outcome, the
    // rest of the run checked. What ended the check (out of memory) is
    // thrown here.
    std::optional<BarcodeRefusal> result();

private:
    const PrintJobRecord& job_;
    std::shared_ptr<std::atomic<bool>> stop_;     // set by the check: the drawing stops
    std::shared_ptr<std::atomic<bool>> abandon_;  // set here: the check stops
    std::future<std::optional<BarcodeRefusal>> check_;
};
