#pragma once
// Reads a PNG file with libpng row by row into 8 bits per channel. Samples
// of 16 bits are scaled down as each row arrives, so the picture is never
// held at 16 bits (Qt's own reader would hold it whole at 8 bytes a pixel and
// then convert it). Colours are kept exactly as stored: no gamma or colour
// profile is applied, as Qt's reader does not either. Nothing is printed:
// libpng's own messages (English, on standard error) are dropped, and the
// result says what went wrong.

#include <QImage>
#include <QSize>

class QIODevice;

namespace lk {

enum class PngReadResult {
    Ok,
    NotAPng,  // no PNG header, or a header libpng does not take
    Damaged,  // the file ends early or its data is corrupt
    NoMemory, // the picture does not fit in memory
};

// The whole picture: Format_ARGB32 with straight alpha when the file has an
// alpha channel or a transparent colour, Format_RGB32 otherwise. image is
// left null unless the result is Ok. The file is read from its start.
PngReadResult readPng8(QIODevice& file, QImage* image);

// Whether the file starts with a PNG's signature.
bool isPng(QIODevice& file);
// The picture's size, from its header and the chunks before the picture
// data; Damaged when the file starts as a PNG and fails before that data.
PngReadResult readPngSize(QIODevice& file, QSize* size);

}  // namespace lk
