#pragma once
// ZPL as someone else's renderer prints it: zpl-renderer-js (scripts/setup
// installs it) run under Node, its pictures read back one a label, a dot a
// pixel.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// Why ZPL cannot be rendered here (Node or the renderer missing); empty
// when it can.
QString zplRendererUnavailable();

struct ZplRendering {
    std::vector<QImage> labels;  // one a ^XA…^XZ label, in Format_RGB32
    QString error;               // the renderer's words when it failed
};
// Renders the ZPL on labels of `labelDots` at `dotsPerMm` (8 for 203 dpi,
// 12 for 300 dpi): the field positions of ZPL are in dots, so the pictures
// are `labelDots` whatever the resolution.
ZplRendering renderZpl(const QByteArray& zpl, QSize labelDots, int dotsPerMm = 8);

// A picture's ink as the printer would print it: the dark pixels, black on white.
bool printed(const QImage& picture, int x, int y);

// What zbarimg reads on a rendered label, sorted; the picture is written
// into `folder` for it and removed again.
QStringList decoded(const QImage& picture, const QString& folder);
