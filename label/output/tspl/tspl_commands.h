#pragma once
// The commands of TSPL (TSC's printer language, which most desktop label
// printers sold in China speak) that carry pictures: a one-bit picture for
// one label (BITMAP), or a BMP file stored in the printer's memory for the
// whole job (DOWNLOAD), drawn on each label (PUTBMP) and removed at the end
// (KILL). Every command ends with CR LF.
//
// TSPL takes a picture's bytes as they are, not as text: a BITMAP's rows are
// whole bytes, the leftmost dot in a byte's high bit, and a 0 bit is a dot
// printed (TSC's printers read it so; ZPL's set bit is the other way).

#include "zpl_graphic.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>

namespace lk {

// A string argument: in double quotes, a quote inside written as TSPL
// writes it, \["].
QByteArray tsplQuoted(QByteArrayView text);

// A number of millimetres as a command takes it: "100", "2.5".
QByteArray tsplMm(double mm);

// "BITMAP x,y,row bytes,rows,1,data": the bitmap ORed onto the label (its
// white leaves what lies under it) with its top-left dot at `origin`.
// Empty for an empty bitmap.
QByteArray tsplBitmap(QPoint origin, const ZplBitmap& bitmap);

// The bitmap as a one-bit BMP file: a colour table of black then white, so
// that a 0 bit is black here too, rows from the bottom, each padded to four
// bytes; whole bytes across (the dots past the bitmap's width are white).
QByteArray tsplBmpFile(const ZplBitmap& bitmap);

// The name of a stored file: one to eight of A–Z and 0–9 and ".BMP".
bool isTsplFileName(QByteArrayView name);
// "DOWNLOAD "NAME.BMP",size,data": the BMP file of the bitmap, stored in the
// printer's memory. Empty for a bad name or an empty bitmap.
QByteArray tsplStoredBitmap(QByteArrayView fileName, const ZplBitmap& bitmap);
// "PUTBMP x,y,"NAME.BMP"": the stored file drawn with its top-left dot at `origin`.
QByteArray tsplRecalledBitmap(QPoint origin, QByteArrayView fileName);
// "KILL "NAME.BMP"": the stored file removed.
QByteArray tsplDeletedFile(QByteArrayView fileName);

}  // namespace lk
