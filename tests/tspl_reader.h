#pragma once
// TSPL as a printer would print it, for the tests: the commands Larkspan
// sends, read strictly (anything else, a line not ended by CR LF, a file
// drawn before it is stored or after it is removed, is an error) and drawn
// onto one picture a label, a dot a pixel. Pictures (BITMAP, a BMP file
// stored with DOWNLOAD and drawn with PUTBMP) are drawn as they are;
// barcodes are drawn anew from their commands at the commands' module
// sizes: Code 128 ("128M", "EAN128") from its symbol characters, QR codes
// and Data Matrix by libzint.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

struct TsplReading {
    QSizeF labelMm;
    double gapMm = -1;
    QPoint reference;
    std::vector<QImage> labels;  // one a PRINT, Format_RGB32, black on white
    std::vector<int> copies;     // each PRINT's copies
    int downloads = 0;           // files stored
    QHash<QByteArray, int> commands;  // how often each command came
    QString error;               // the first thing read that a printer would not take
};

// Reads the job at `dotsPerMm` (8 for 203 dpi, 12 for 300 dpi).
TsplReading readTspl(const QByteArray& job, int dotsPerMm);
