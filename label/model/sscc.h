#pragma once
// The Serial Shipping Container Code of a carton, the field {SSCC}: 18 digits
// made of the extension digit, the GS1 company prefix, the carton number
// zero-padded so that prefix and number fill 16 digits, and the GS1 mod-10
// check digit over those 17 digits.

#include <QString>
#include <QStringView>

namespace lk {

// Where a code's serial reference comes from: the shipment ledger, which
// gives each carton of an order its own serial once and for all (ledger/),
// or the carton number, for a clerk whose SSCCs are kept elsewhere.
enum class SsccSerial { Ledger, Carton };

// What a barcode element defines: {"extension": 0–9, "prefix": "7 to 10
// digits"}, and with "serial": "carton" the carton number as the serial.
struct SsccDefinition {
    int extension = 0;  // 0 to 9
    QString prefix;     // the GS1 company prefix, 7 to 10 ASCII digits
    SsccSerial serial = SsccSerial::Ledger;

    bool operator==(const SsccDefinition&) const = default;
};

enum class SsccError {
    None,
    ExtensionOutOfRange,  // the extension is not 0 to 9
    BadPrefix,            // the prefix is not 7 to 10 digits
    CartonDoesNotFit,     // the carton number is negative or longer than the digits the prefix leaves
    NotAssigned,          // the run was given no code for the carton
};

// Whether the definition itself can make codes (None, ExtensionOutOfRange or BadPrefix).
SsccError checkSsccDefinition(const SsccDefinition& definition);

// The largest carton number the definition's prefix leaves room for
// (10^(16 - prefix digits) - 1); -1 for a definition that is refused.
qint64 ssccLargestCarton(const SsccDefinition& definition);

struct SsccResult {
    QString code;  // 18 digits; empty when refused
    SsccError error = SsccError::None;
    bool ok() const { return error == SsccError::None; }
};

// The code of carton `number`, the number being the serial reference.
SsccResult makeSscc(const SsccDefinition& definition, int number);

// The code whose serial reference is `serial` (0 to ssccLargestCarton).
SsccResult ssccOfSerial(const SsccDefinition& definition, qint64 serial);

// Why a code given from outside (a packing list's SSCC column) is not one
// of the definition's; empty when it is: 18 ASCII digits, the GS1 check
// digit, and the definition's company prefix after the extension digit.
QString givenSsccProblem(const QString& code, const SsccDefinition& definition);

// The GS1 mod-10 check digit of `digits`: weights 3, 1, 3, 1 … from the
// rightmost digit; the check digit brings the weighted sum up to a multiple
// of ten. -1 when `digits` is empty or holds anything but ASCII digits.
int gs1CheckDigit(QStringView digits);

// Why a code was refused, as a phrase the caller puts after the element's
// name and the carton ("条码 2，箱号 7：" + this).
QString ssccErrorText(SsccError error, const SsccDefinition& definition);

}  // namespace lk
