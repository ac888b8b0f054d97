#pragma once
// One carton number or one range of carton numbers as a clerk writes it in a
// packing list or a reprint list: "17", "1-120", "1~120", "1－120", "1 - 120",
// "1至120", "1到120". Full-width digits and marks are read like ASCII ones.

#include <QString>
#include <QStringView>

namespace lk {

// The largest carton number a label carries (six digits).
constexpr int kLargestCartonNumber = 999999;

struct CartonRangeText {
    enum class Status {
        Ok,          // first..last, first <= last
        NotCartons,  // neither a number nor a range
        Reversed,    // a range whose first number is above its last
        TooLarge,    // a number above kLargestCartonNumber
    };
    Status status = Status::NotCartons;
    int first = 0;
    int last = 0;         // == first for a single number
    bool isRange = false; // written as a range, even one like "5-5"
    QString largeNumber;  // TooLarge: the offending number, without leading zeros
};

// Reads `text` (surrounding spaces ignored). An empty text is NotCartons.
CartonRangeText readCartonRange(QStringView text);

}  // namespace lk
