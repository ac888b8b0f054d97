#pragma once
// The carton number's text, built in one place for the preview, preview mode,
// the measuring of the number rectangle and every printed label: the prefix,
// the number in decimal zero-padded to the minimum digits, "/" and the total
// when it is asked for, then the suffix. The default format gives the plain
// decimal number ("%d").

#include <QString>

#include <optional>

struct CartonNumberFormat {
    QString prefix;          // text before the number
    int minDigits = 1;       // the number is zero-padded to this many digits (1 to 6)
    QString suffix;          // text after the number (and after the total)
    bool withTotal = false;  // append "/" and the total
    int total = 0;           // the total after "/"; 0 takes the last number of the range

    bool operator==(const CartonNumberFormat&) const = default;
};

// What a format may hold.
constexpr int kNumberAffixMaxLength = 16;  // characters of the prefix, and of the suffix
constexpr int kMinDigitsMax = 6;
constexpr int kNumberTotalMax = 99999;

// The text of carton `number` in a range ending at `lastNumber`.
QString cartonNumberText(const CartonNumberFormat& format, int number, int lastNumber);

// Whether a prefix or suffix may be printed: one line of visible text, no
// control characters, no line or paragraph breaks and no invisible format
// characters (a right-to-left override would print "12" as "21"). Its length
// is checked apart.
bool isPrintableNumberAffix(const QString& text);

// Whether a prefix or suffix may stand in a format: printable, and at most
// kNumberAffixMaxLength characters (code points: a character outside the
// Basic Multilingual Plane counts once).
bool isAcceptableNumberAffix(const QString& text);

// A font's name as a mark, the settings or the command line give it: not
// empty, printable as an affix is, and at most kFaceNameMaxLength UTF-16
// units (far longer than any family's name; a longer one is no face, and
// would only be carried through every message and font lookup).
constexpr int kFaceNameMaxLength = 100;
bool isAcceptableFaceName(const QString& text);

// The message refusing a total below the range's last number ("251/250"),
// when the format has one; nothing otherwise. A total taken from the range
// is the last number itself.
std::optional<QString> totalBelowLastMessage(const CartonNumberFormat& format, int lastNumber);

// Whether every part of the format lies within its limits.
bool isValidNumberFormat(const CartonNumberFormat& format);
