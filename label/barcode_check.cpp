/*
 * Decides whether every barcode of a job can be encoded, and words the refusal for the first that
 * cannot. barcodeRefusal takes the elements in order: the data template must be valid and any SSCC
 * definition sound, both refused with carton 0. Then, for every carton of the run, it makes the
 * SSCC and encodes the filled-in data through cachedBarcode, so the print can draw those encodings
 * again without encoding them.
 */
#include "barcode_check.h"

#include "barcode_cache.h"
#include "label_render.h"
#include "label_run.h"

#include <QSet>

std::optional<BarcodeRefusal> barcodeRefusal(const PrintJobRecord& job) {
    if (job.barcodes.empty()) return std::nullopt;
    const std::vector<int> cartons = LabelRun(job).cartons();
    // Label pixels do not matter here: only the fields and the data.
    const LabelStyle style = labelStyle(job, 1, 1);
    for (std::size_t e = 0; e < job.barcodes.size(); ++e) {
        const BarcodeElement& element = job.barcodes[e];
        // style.barcodes is read with the same index as job.barcodes, so it must hold one style
        // per barcode element, in the same order.
        const BarcodeElementStyle& barcode = style.barcodes[e];
        const int index = static_cast<int>(e);
        if (!barcode.data.isValid()) return BarcodeRefusal{index, 0, barcode.data.error()};
        if (element.sscc) {
            const lk::SsccError definition = lk::checkSsccDefinition(*element.sscc);
            if (definition != lk::SsccError::None)
                return BarcodeRefusal{index, 0, lk::ssccErrorText(definition, *element.sscc)};
        }
        // Data already found good: many cartons share theirs.
        QSet<QString> good;
        for (int carton : cartons) {
            if (element.sscc) {
                const lk::SsccResult sscc = lk::makeSscc(*element.sscc, carton);
                if (!sscc.ok()) return BarcodeRefusal{index, carton, lk::ssccErrorText(sscc.error, *element.sscc)};
            }
            const QString data = barcodeElementData(barcode, cartonContext(style, carton));
            if (good.contains(data)) continue;
            const BarcodeEncoding encoding = cachedBarcode(element.symbology, data);
            if (!encoding.ok()) return BarcodeRefusal{index, carton, encoding.error};
            // With carton fields, at most 1024 distinct values are remembered, which bounds the
            // set on long runs; later values are looked up each time. Without fields every carton
            // has the same data, so the set holds one value.
            if (!barcode.data.hasFields() || good.size() < 1024) good.insert(data);
        }
    }
    return std::nullopt;
}

QString barcodeElementName(const PrintJobRecord& job, int element) {
    return QStringLiteral("第 %1 个条码（%2）")
        .arg(element + 1)
        .arg(barcodeSymbologyName(job.barcodes[static_cast<std::size_t>(element)].symbology));
}

QString barcodeRefusalMessage(const PrintJobRecord& job, const BarcodeRefusal& refusal) {
    QString out = barcodeElementName(job, refusal.element);
    // Carton 0 marks a refusal of the element as a whole, so no carton is named.
    if (refusal.carton > 0) out += QStringLiteral("在箱号 %1").arg(refusal.carton);
    return out + QStringLiteral("：") + refusal.reason;
}
