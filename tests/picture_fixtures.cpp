/*
 * Builds the picture tests' files: writeBytes saves bytes to disk, and withOrientation inserts an
 * EXIF segment with one orientation entry into a JPEG.
 */
#include "picture_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

QString writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);            // little-endian TIFF, first IFD at 8
    tiff += QByteArray("\x01\0", 2);                    // one entry:
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);  // Orientation, SHORT, 1 value
    // Only the low byte is written, so orientations above 255 do not fit.
    tiff += static_cast<char>(orientation);
    tiff += QByteArray(3, '\0');
    tiff += QByteArray(4, '\0');  // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes: 6 + 26 = 32 body bytes, giving 34.
    const int length = body.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    // The segment goes right after the two-byte start-of-image marker.
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}
