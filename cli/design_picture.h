#pragma once
// The page picture of a design, made exactly as the window makes and prints
// it: a picture is placed on its page, or a document's first page converted,
// by the import's own functions; the page is then written as the JPEG the
// page picture cache holds (here in a private folder, never temp/temp.jpg)
// and loaded back as the print worker loads it.

#include <QImage>
#include <QRectF>
#include <QString>

// Null when the design cannot be read or converted; the reason has been
// shown through the user dialogs then (when the import gives one).
QImage loadDesignPicture(const QString& design, const QString& privateFolder);

// Where the design lies on the page picture its import makes, as fractions
// of the page, from the picture's size as the import places it: empty (the
// whole page) for a document, or a picture that fills its page.
QRectF designRectOf(const QString& design);
