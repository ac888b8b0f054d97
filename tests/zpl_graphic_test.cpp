// One-bit pictures in ZPL, read back by someone else's renderer
// (zpl-renderer-js): every dot of a graphic field and of a stored graphic
// comes back where it was, in both of ZPL's text forms.

#include "font_description.h"
#include "zpl_graphic.h"
#include "zpl_render_support.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using lk::ZplBitmap;

#define SKIP_WITHOUT_RENDERER()                                                     \
    if (const QString why = zplRendererUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString()

// The dots of the rendered label that differ from the bitmap placed at
// `at` (nothing printed elsewhere), at most a few named.
std::string differences(const QImage& label, const ZplBitmap& bitmap, QPoint at) {
    std::string out;
    int count = 0;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x) {
            const QPoint b(x - at.x(), y - at.y());
            const bool want = b.x() >= 0 && b.y() >= 0 && b.x() < bitmap.width && b.y() < bitmap.height &&
                              bitmap.dot(b.x(), b.y());
            if (printed(label, x, y) != want && ++count <= 5)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + (want ? " missing) " : " extra) ");
        }
    if (count) out += std::to_string(count) + " dots differ";
    return out;
}

// A bitmap from rows of "#" (a dot) and "." (none).
ZplBitmap bitmapOf(const std::vector<std::string>& rows, int repeatX = 1) {
    QImage img(static_cast<int>(rows[0].size()) * repeatX, static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rows[y][x / repeatX] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return lk::zplBitmap(img);
}

TEST(ZplGraphic, Crc16IsTheXmodemVariantOverTheBase64Text) {
    // The standard check value of CRC-16/XMODEM; the CCITT variant that
    // starts at 0xFFFF would give 0x29B1, which a printer that checks rejects.
    EXPECT_EQ(lk::zplCrc16("123456789"), 0x31C3);
    const ZplBitmap b = bitmapOf({"##..##..##", "..##..##..", "##########"});
    const QByteArray z64 = lk::zplZ64(b);
    ASSERT_TRUE(z64.startsWith(":Z64:"));
    const QList<QByteArray> parts = z64.mid(5).split(':');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1], QByteArray::number(lk::zplCrc16(parts[0]), 16).toUpper().rightJustified(4, '0'));
    EXPECT_EQ(parts[1].size(), 4);
}

TEST(ZplGraphic, PixelsDarkerThanMidGreyOverWhitePaperAreInk) {
    QImage img(5, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(127, 127, 127, 255));  // just darker than mid-grey
    img.setPixel(1, 0, qRgba(128, 128, 128, 255));
    img.setPixel(2, 0, qRgba(0, 0, 0, 0));          // transparent: paper
    img.setPixel(3, 0, qRgba(0, 0, 0, 200));
    img.setPixel(4, 0, qRgba(255, 255, 0, 255));    // yellow is lighter than mid-grey
    const ZplBitmap b = lk::zplBitmap(img);
    EXPECT_EQ(QString::fromLatin1(b.bits.toHex()), QStringLiteral("90"));

    // An opaque picture read eight dots at a time, and its last few: colours
    // just either side of mid-grey in every place of a group of eight.
    const QRgb dark[] = {qRgb(127, 127, 127), qRgb(0, 255, 0), qRgb(255, 0, 255), qRgb(129, 127, 128)};
    const QRgb light[] = {qRgb(128, 128, 128), qRgb(255, 255, 0), qRgb(128, 128, 129), qRgb(255, 255, 255)};
    QImage opaque(11, 2, QImage::Format_RGB32);
    const QRgb rows[2][11] = {
        {dark[0], light[0], dark[1], dark[2], light[1], dark[3], light[2], light[3], dark[0], light[0], dark[2]},
        {light[3], light[2], dark[3], light[1], dark[2], dark[1], light[0], dark[0], light[1], dark[1], light[2]},
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 11; ++x) opaque.setPixel(x, y, rows[y][x]);
    EXPECT_EQ(QString::fromLatin1(lk::zplBitmap(opaque).bits.toHex()), QStringLiteral("b4a02d40"));

    // A one-bit picture keeps what its colour table says, either way round.
    QImage mono(9, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(0, 0, 0);
    mono.setPixel(8, 0, 0);
    EXPECT_EQ(QString::fromLatin1(lk::zplBitmap(mono).bits.toHex()), QStringLiteral("8080"));
    EXPECT_EQ(QString::fromLatin1(lk::zplBitmap(mono.convertToFormat(QImage::Format_MonoLSB)).bits.toHex()),
              QStringLiteral("8080"));
}

// Both text forms, every way a row can be compressed, on one label.
// ":Z64:" carries zlib's own stream of the bytes at the level for their
// size, whatever was packed before on the thread; a graphic goes in the
// shorter form, the hex on a tie.
TEST(ZplGraphic, Z64IsZlibsStreamAndTheShorterFormIsTaken) {
    std::string noise;
    for (int i = 0; i < 400; ++i) noise += (i * 7919 % 13) < 6 ? '#' : '.';
    std::vector<std::string> large(200, noise);  // 10 KB: the tightest level
    std::vector<std::string> larger(400, noise);  // 20 KB: the standard level
    for (int i = 0; i < 400; i += 3) larger[static_cast<std::size_t>(i)] = std::string(400, '.');
    const ZplBitmap bitmaps[] = {bitmapOf({"#"}), bitmapOf(large), bitmapOf(larger), bitmapOf({"#"}),
                                 bitmapOf({std::string(200, '#'), std::string(200, '.')}), bitmapOf(large)};
    for (const ZplBitmap& b : bitmaps) {
        SCOPED_TRACE(b.bytes());
        const QByteArray z64 = lk::zplZ64(b);
        const QByteArray base64 = z64.mid(5, z64.lastIndexOf(':') - 5);
        EXPECT_EQ(QByteArray::fromBase64(base64), qCompress(b.bits, b.bytes() <= 16 << 10 ? 9 : 6).mid(4));
        const QByteArray hex = lk::zplAsciiHex(b);
        EXPECT_EQ(lk::zplGraphicData(b), z64.size() < hex.size() ? z64 : hex);
    }
}

TEST(ZplGraphic, BothFormsComeBackDotForDot) {
    SKIP_WITHOUT_RENDERER();
    struct Case {
        const char* what;
        ZplBitmap bitmap;
    };
    const std::string wide(1700, '#');  // 425 "F" digits: more than one count can say
    const Case cases[] = {
        {"one dot", bitmapOf({"#"})},
        {"rows repeated, ending white and black", bitmapOf({"#.#..###........", "#.#..###........", "........########",
                                                            "................", "................", "#..............."})},
        {"a width that is not whole bytes", bitmapOf({"#.#.#.#.#.#", ".#.#.#.#.#."}, 3)},
        {"runs longer than one count", bitmapOf({wide, "#" + std::string(1698, '.') + "#", wide})},
    };
    QByteArray zpl;
    for (const Case& c : cases) {
        const QByteArray total = QByteArray::number(c.bitmap.bytes());
        const QByteArray head = "^XA^FO7,5^GFA," + total + ',' + total + ',' + QByteArray::number(c.bitmap.rowBytes) + ',';
        zpl += head + lk::zplAsciiHex(c.bitmap) + "^FS^XZ\n";
        zpl += head + lk::zplZ64(c.bitmap) + "^FS^XZ\n";
    }
    const ZplRendering r = renderZpl(zpl, QSize(1720, 16));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.labels.size(), std::size(cases) * 2);
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i / 2].what) + (i % 2 ? " (Z64)" : " (ASCII hex)"));
        EXPECT_EQ(differences(r.labels[i], cases[i / 2].bitmap, QPoint(7, 5)), "");
    }
}

// Text drawn by the program's own font code, Chinese and Latin, smoothed
// and then cut at mid-grey, as a field on one label and as a stored graphic
// recalled on two: at 203 and 300 dpi.
TEST(ZplGraphic, TextInTheLabelsFaceComesBackPixelForPixel) {
    SKIP_WITHOUT_RENDERER();
    for (const int dotsPerMm : {8, 12}) {
        SCOPED_TRACE(dotsPerMm);
        const int cell = 5 * dotsPerMm;  // 5 mm
        QImage text(30 * dotsPerMm, cell + 4, QImage::Format_ARGB32);
        text.fill(Qt::transparent);
        {
            QPainter p(&text);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            lk::drawText(p, lk::FontDescription{cell, 700, 0, QStringLiteral("WenQuanYi Micro Hei")}, QPointF(2, 2),
                         QStringLiteral("箱号 C/NO. 12/250"));
        }
        const ZplBitmap b = lk::zplBitmap(text);
        const QPoint at(3 * dotsPerMm, 2 * dotsPerMm);
        const QSize label(40 * dotsPerMm, 10 * dotsPerMm);
        QByteArray zpl = "^XA" + lk::zplGraphicField(at, b) + "^XZ\n";
        zpl += lk::zplStoredGraphic("DESIGN", b) + '\n';
        for (int copy = 0; copy < 2; ++copy) zpl += "^XA" + lk::zplRecalledGraphic(at, "DESIGN") + "^XZ\n";
        zpl += lk::zplDeletedGraphic("DESIGN");
        const ZplRendering r = renderZpl(zpl, label, dotsPerMm);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_GE(r.labels.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i == 0 ? "graphic field" : "stored graphic");
            EXPECT_EQ(differences(r.labels[i], b, at), "");
        }
    }
}

TEST(ZplGraphic, StoredGraphicNamesAreWhatThePrinterTakes) {
    const ZplBitmap b = bitmapOf({"#"});
    EXPECT_TRUE(lk::zplStoredGraphic("DESIGN01", b).startsWith("~DGR:DESIGN01.GRF,1,1,"));
    for (const char* bad : {"", "DESIGN012", "design", "DE SIGN", "DE.GRF"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(lk::zplStoredGraphic(bad, b).isEmpty());
    }
    EXPECT_TRUE(lk::zplGraphicField(QPoint(0, 0), ZplBitmap{}).isEmpty());
}

}  // namespace
