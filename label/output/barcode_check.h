#pragma once
// Whether every barcode element of a job can be made into a symbol for every
// carton of the run, before anything prints: its data template names only
// fields the job can fill, its SSCC definition is sound and each carton
// fits the digits the prefix leaves, and the symbology encodes each carton's
// data without refusal or warning. Cartons that share their data (a
// template with no carton field) are encoded once; the encodings are kept
// for the print (barcode_cache.h).

#include "print_job_record.h"

#include <QString>

#include <optional>

struct BarcodeRefusal {
    int element = 0;  // the barcode element's place among the job's elements, counting from 0
    int carton = 0;   // the first carton refused; 0 when the element is refused whatever the carton
    QString reason;
};

// The first refusal; with everyCarton false only what holds whatever the
// carton (templates and SSCC definitions), without encoding a symbol. A
// long run is encoded on `threads` threads (0: one for each core).
std::optional<BarcodeRefusal> barcodeRefusal(const PrintJobRecord& job, bool everyCarton = true, int threads = 0);

// "第 2 个条码（GS1-128）在箱号 7：" or "第 2 个条码（GS1-128）：", then the reason.
QString barcodeRefusalMessage(const PrintJobRecord& job, const BarcodeRefusal& refusal);
