#pragma once
// The list of cartons to print again ("补打箱号"), as a clerk types it:
// "17, 45, 102-105". Entries are parted by commas ("，" and "、" as well)
// and spaces; a range is written with "-", "~" or "－" (spaces around the
// mark are allowed: "102 - 105"). The cartons come out in the order typed.
//
// - A carton typed twice is printed twice: "17, 17" asks for two labels.
// - A reversed range ("30-20") is refused, naming the entry.
// - An empty list (only separators or nothing) asks for no reprint.
// - Every carton must lie in the allowed set; a carton above 999999 is
//   refused as such, whatever the set.
// - At most kLargestCartonNumber labels in all.
// - At most kMaxCartonListChars characters besides the separators, looked
//   at before the list is read: a list as long as a file could be would
//   take gigabytes to read. A list this program writes (cartonListText)
//   never has more of them than the list it was read from.
// - A message quotes an entry as messages quote text from strangers
//   (shownText): short, with control characters made visible.

#include <QString>

#include <functional>
#include <vector>

namespace lk {

constexpr qsizetype kMaxCartonListChars = 100000;

struct CartonListResult {
    std::vector<int> cartons;  // in the order typed; empty: no reprint
    QString error;             // the message for the user; empty when read
    bool ok() const { return error.isEmpty(); }
};

// Whether carton `number` may be reprinted (in the run's range, or in the
// packing list).
using CartonAllowed = std::function<bool(int number)>;

CartonListResult readCartonList(const QString& text, const CartonAllowed& allowed);

// The same, with the run's range first..last as the allowed set.
CartonListResult readCartonList(const QString& text, int first, int last);

// The list as a clerk would type it, read back to the same cartons in the
// same order: "17, 45, 102-105" (rising runs of consecutive cartons become
// ranges).
QString cartonListText(const std::vector<int>& cartons);

}  // namespace lk
