#pragma once
// Elements of test marks written as a mark file writes them: a place, a
// size in units of a label 665 high, a face, a colour and a direction.

#include "label_element.h"
#include "mark.h"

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

// A 100 x 150 mm mark with one element of every kind: the number, a text, a
// GS1-128 SSCC and a Code 128 with their texts under them, a QR code, a
// line, a box, a diamond, an ellipse and a logo; cartons 1 to 3.
inline Mark everyKindRollMark(const QByteArray& designJpeg) {
    const QString face = QStringLiteral("DejaVu Sans");
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.designJpeg = designJpeg;
    mark.from = 1;
    mark.to = 3;
    mark.elements.emplace_back(markNumber(0.1, 0.08, 40, face));
    mark.elements.emplace_back(markText(QStringLiteral("MADE IN CHINA"), 0.1, 0.2, 30, face));
    BarcodeElement sscc;
    sscc.symbology = BarcodeSymbology::Gs1_128;
    sscc.data = QStringLiteral("(00){SSCC}");
    sscc.sscc = lk::SsccDefinition{0, QStringLiteral("6901234")};
    sscc.xRatio = 0.06;
    sscc.yRatio = 0.74;
    sscc.widthRatio = 0.88;
    sscc.heightRatio = 0.2;
    sscc.humanReadable = true;
    mark.elements.emplace_back(sscc);
    BarcodeElement code128;
    code128.data = QStringLiteral("CTN{n}");
    code128.xRatio = 0.1;
    code128.yRatio = 0.3;
    code128.widthRatio = 0.5;
    code128.heightRatio = 0.1;
    code128.humanReadable = true;
    mark.elements.emplace_back(code128);
    BarcodeElement qr;
    qr.symbology = BarcodeSymbology::Qr;
    qr.data = QStringLiteral("C/NO. {n}/{N}");
    qr.xRatio = 0.65;
    qr.yRatio = 0.3;
    qr.widthRatio = 0.25;
    qr.heightRatio = 0.16;
    mark.elements.emplace_back(qr);
    mark.elements.emplace_back(LineElement{0.05, 0.5, 0.95, 0.5});
    BoxElement box;
    box.xRatio = 0.05;
    box.yRatio = 0.52;
    box.widthRatio = 0.25;
    box.heightRatio = 0.1;
    mark.elements.emplace_back(box);
    BoxElement diamond = box;
    diamond.xRatio = 0.35;
    diamond.diamond = true;
    mark.elements.emplace_back(diamond);
    EllipseElement ellipse;
    static_cast<FramedShape&>(ellipse) = box;
    ellipse.xRatio = 0.65;
    mark.elements.emplace_back(ellipse);
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QString why;
    if (const std::optional<LabelPicture> picture = markLogo(logo, &why)) {
        PictureElement element;
        element.xRatio = 0.7;
        element.yRatio = 0.05;
        element.widthRatio = 0.2;
        element.heightRatio = 0.2 * 40 / 60 * 100 / 150;
        element.picture = *picture;
        mark.elements.emplace_back(element);
    }
    return mark;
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
