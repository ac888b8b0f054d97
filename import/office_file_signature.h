#pragma once
// What Office files begin with and hold, read from their bytes: the zip of
// .docx, .xlsx and .ods, and the compound file of .doc, .xls and .et, whose
// stream names are stored in UTF-16.

#include <QByteArray>

inline const QByteArray kZipSignature("PK\x03\x04", 4);
inline const QByteArray kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// An ASCII name as a compound file's directory stores it.
inline QByteArray utf16Le(const char* ascii) {
    QByteArray out;
    for (const char* c = ascii; *c; ++c) {
        out.append(*c);
        out.append('\0');
    }
    return out;
}
