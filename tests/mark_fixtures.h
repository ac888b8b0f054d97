#pragma once
// Elements of test marks written as a mark file writes them: a place, a
// size in units of a label 665 high, a face, a colour and a direction.

#include "label_element.h"

#include <QBuffer>
#include <QImage>

#include <optional>

inline NumberElement markNumber(double x, double y, int size, const QString& face = {}, lk::ColorRef color = 0,
                                bool turned = false) {
    return NumberElement{x, y, size, face, color, turned ? 1 : 0};
}

inline TextElement markText(const QString& text, double x, double y, int size, const QString& face = {},
                            lk::ColorRef color = 0, bool turned = false) {
    return TextElement{text, x, y, static_cast<double>(size) / 665, face, color, turned ? 1 : 0};
}

// A logo as a mark embeds it: the image saved as PNG and decoded back; no
// value when it cannot be (the reason in *why).
inline std::optional<LabelPicture> markLogo(const QImage& image, QString* why) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *why = QStringLiteral("PNG not written");
        return std::nullopt;
    }
    return LabelPicture::decode(png, why);
}

// A version 1 mark as the previous release wrote it, byte for byte: a design
// file beside it, a number, two texts (one turned) and a Code 128, two a
// sheet with cutting lines, and a reprint list.
inline const char kPreviousReleaseMark[] = R"~({
    "cartons": {
        "from": 3,
        "to": 12
    },
    "cutLines": true,
    "design": {
        "file": "design.png"
    },
    "elements": [
        {
            "color": "#c80000",
            "digits": 3,
            "face": "DejaVu Sans",
            "prefix": "C/NO. ",
            "size": 40,
            "suffix": " 箱",
            "total": true,
            "turned": false,
            "type": "number",
            "x": 0.05,
            "y": 0.4992481203007519
        },
        {
            "color": "#000000",
            "face": "DejaVu Sans",
            "size": 30,
            "text": "MADE IN CHINA\n箱号 {箱号}",
            "turned": false,
            "type": "text",
            "x": 0.1,
            "y": 0.8
        },
        {
            "color": "#00ff00",
            "face": "",
            "size": 22,
            "text": "{{N}} = {N}",
            "turned": true,
            "type": "text",
            "x": 0.55,
            "y": 0.06
        },
        {
            "data": "C{n}",
            "height": 0.12,
            "symbology": "code128",
            "text": true,
            "type": "barcode",
            "width": 0.6,
            "x": 0.1,
            "y": 0.55
        }
    ],
    "larkspan": 1,
    "numbers": "5-7, 3",
    "offset": {
        "x": -1.5,
        "y": 0.5
    },
    "perSheet": 2
}
)~";
