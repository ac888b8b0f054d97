#pragma once
// Picture files as the picture tests make them: bytes written as they stand,
// and a JPEG tagged with a phone's orientation.

#include <QByteArray>
#include <QString>

// Writes the bytes to path (replacing the file) and returns the path; a file
// that cannot be written fails the test without ending it.
QString writeBytes(const QString& path, const QByteArray& bytes);

// A JPEG with an EXIF orientation tag right after its start marker.
QByteArray withOrientation(const QByteArray& jpeg, int orientation);
