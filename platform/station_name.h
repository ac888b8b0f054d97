#pragma once
// Who prints, as a print journal names a station.

#include <QString>

namespace lk {

// "user@host": the effective user's name and the machine's host name.
QString stationName();

}  // namespace lk
