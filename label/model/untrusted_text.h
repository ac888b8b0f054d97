#pragma once
// Text from files that came from strangers (marks, packing lists, file
// names), as messages quote it and as labels print it.
//
// A message quotes such text short and harmless: at most a few dozen
// characters, with control characters shown as escapes, so that a file can
// neither put terminal escape sequences on the user's terminal nor bury a
// message (or freeze a window) under megabytes of its own text.
//
// A label prints only text that reads as it is stored: control characters
// and format characters (the bidirectional overrides that print "12345" as
// "54321", zero-width characters) are refused.

#include <QString>

#include <optional>

namespace lk {

// The text as a message quotes it: control characters as \xHH, format
// characters and lone surrogates as \uHHHH, cut after `maxChars` characters
// with "…".
QString shownText(const QString& text, int maxChars = 80);

// The position (in UTF-16 units) of the first character a label must not
// print: a control character (a line break only when `lineBreaks` is
// false), a line or paragraph separator, a format character, a lone
// surrogate. None when every character prints as it reads.
std::optional<qsizetype> firstUnprintable(const QString& text, bool lineBreaks);

}  // namespace lk
