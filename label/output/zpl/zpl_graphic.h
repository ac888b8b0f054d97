#pragma once
// One-bit pictures in ZPL: the dots a label printer prints, as the graphic
// data of a graphic field (^GF, for what changes from label to label) or of a
// stored graphic (~DG, sent once per job and recalled on every label with ^XG).
//
// The data goes in whichever of ZPL's two text forms is shorter for the
// picture: the ASCII hex with its run-length compression, or ":Z64:" (the
// zlib-deflated bytes in base64, followed by the CRC-16 of that base64 text).
// Both are plain ASCII, so a job can be written to a file, shown, and sent
// through any channel.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPoint>

#include <cstdint>

namespace lk {

// The dots of a one-bit picture as a ZPL printer takes them: rows of whole
// bytes, the leftmost dot in a byte's high bit, a set bit for a dot printed.
struct ZplBitmap {
    int width = 0;     // dots
    int height = 0;    // dots
    int rowBytes = 0;  // (width + 7) / 8
    QByteArray bits;   // rowBytes * height bytes

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool dot(int x, int y) const;
    int bytes() const { return rowBytes * height; }
};

// The ink of a picture: for a one-bit picture the colour its colour table
// gives each pixel, otherwise every pixel darker than mid-grey once laid on
// white paper (a transparent pixel is paper).
ZplBitmap zplBitmap(const QImage& image);

// The bitmap's dots in ZPL's ASCII hex with its compression: runs of a
// digit counted by the letters G–Y (1–19) and g–z (20–400), "," ending a row
// with white, ":" repeating the row above.
QByteArray zplAsciiHex(const ZplBitmap& bitmap);
// The bitmap's bytes as ":Z64:" + base64 of their zlib stream + ":" + the
// CRC-16 of the base64 text in four upper-case hex digits.
QByteArray zplZ64(const ZplBitmap& bitmap);
// The CRC-16 that ZPL puts after base64 data: polynomial 0x1021, starting at
// zero, bits taken high first, nothing reflected (the XMODEM variant).
std::uint16_t zplCrc16(QByteArrayView data);
// The shorter of the two forms.
QByteArray zplGraphicData(const ZplBitmap& bitmap);
// Whether `data` is the bitmap's graphic data in one of the two forms and
// nothing else: its ASCII hex as zplAsciiHex writes it, or ":Z64:" with
// base64 only, the right CRC, and a zlib stream of exactly the bitmap's
// bytes. Data kept from elsewhere goes into a job only when it passes: it
// can then carry no command and no other dots.
bool isZplGraphicDataOf(QByteArrayView data, const ZplBitmap& bitmap);

// A graphic field with its top-left dot at `origin`: "^FOx,y^GFA,…^FS".
// Empty for an empty bitmap, which prints nothing.
QByteArray zplGraphicField(QPoint origin, const ZplBitmap& bitmap);

// The name of a stored graphic: one to eight of A–Z and 0–9.
bool isZplGraphicName(QByteArrayView name);
// Stores the bitmap in the printer's memory under the name:
// "~DGR:NAME.GRF,total,row bytes,data". Empty for a bad name or an empty
// bitmap.
QByteArray zplStoredGraphic(QByteArrayView name, const ZplBitmap& bitmap);
// The same with the bitmap's data already made (zplGraphicData of it).
QByteArray zplStoredGraphic(QByteArrayView name, const ZplBitmap& bitmap, const QByteArray& data);
// Prints the stored graphic with its top-left dot at `origin`:
// "^FOx,y^XGR:NAME.GRF,1,1^FS".
QByteArray zplRecalledGraphic(QPoint origin, QByteArrayView name);
// Removes the stored graphic from the printer's memory at the end of a job:
// "^XA^IDR:NAME.GRF^FS^XZ".
QByteArray zplDeletedGraphic(QByteArrayView name);

}  // namespace lk
