#pragma once
// Whether a BMP file holds every byte its header promises. Qt's reader
// decodes a BMP cut short, or one whose pixel data would start past its end,
// without an error: the missing rows come out black.

class QIODevice;

namespace lk {

// Reads the headers from the file's start (the header variants Qt reads:
// the old 12-byte one and the 40-, 64-, 108- and 124-byte ones). For
// uncompressed pixels (also bit fields) the file must reach the pixel data's
// start plus a padded row for every row; run-length coded pixels must start
// inside the file, fit the size the header gives them (when it gives one)
// and reach their end-of-picture code, or fill every row, before the file
// ends. size is the file's size; true for a file whose header Qt would not
// take anyway, which its reader then refuses.
bool bmpComplete(QIODevice& file, long long size);

}  // namespace lk
