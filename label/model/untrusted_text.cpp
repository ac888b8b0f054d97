/*
 * Walks text by whole characters, with characterAt joining surrogate pairs, and classifies each
 * with isUnprintable. shownText escapes and shortens text for messages, and firstUnprintable finds
 * the first character a label must refuse.
 */
#include "untrusted_text.h"

namespace lk {

namespace {

// A whole character at i (a surrogate pair as one); *units its length.
char32_t characterAt(const QString& text, qsizetype i, int* units) {
    const char16_t c = text[i].unicode();
    *units = 1;
    // A high surrogate at the end, or not followed by a low one, comes back alone with length 1,
    // so isUnprintable refuses it as a lone surrogate.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    return c;
}

bool isUnprintable(char32_t c, bool lineBreaks) {
    if (QChar::isSurrogate(c)) return true;  // half of a pair is no character
    // Checked before the category, since a line feed is itself Other_Control.
    if (lineBreaks && c == u'\n') return false;
    switch (QChar::category(c)) {
        case QChar::Other_Control:        // C0, DEL, C1
        case QChar::Separator_Line:       // U+2028
        case QChar::Separator_Paragraph:  // U+2029
        case QChar::Other_Format:         // U+200B-U+200F, U+202A-U+202E, U+2066-U+2069, U+FEFF...
            return true;
        default: return false;
    }
}

}  // namespace

QString shownText(const QString& text, int maxChars) {
    QString out;
    int shown = 0;
    for (qsizetype i = 0; i < text.size();) {
        // The count is of characters, not UTF-16 units, and "…" is added only when text remains:
        // exactly 80 characters with maxChars 80 end without it.
        if (shown == maxChars) {
            out += QChar(0x2026);
            break;
        }
        int units = 1;
        const char32_t c = characterAt(text, i, &units);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
        } else if (isUnprintable(c, false)) {
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        } else {
            out += text.mid(i, units);
        }
        i += units;
        ++shown;
    }
    return out;
}

std::optional<qsizetype> firstUnprintable(const QString& text, bool lineBreaks) {
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        // The result is a UTF-16 position, not a character count.
        if (isUnprintable(characterAt(text, i, &units), lineBreaks)) return i;
        i += units;
    }
    return std::nullopt;
}

}  // namespace lk
