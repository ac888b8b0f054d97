// Barcodes in ZPL, printed by someone else's renderer (zpl-renderer-js) and
// read back: each symbol decodes to its data (zbarimg), and the printer's
// modules are libzint's modules, on whole dots, where the symbol's place says.

#include "barcode_dots.h"
#include "barcode_symbol.h"
#include "test_support.h"
#include "zpl_barcode.h"
#include "zpl_render_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lk::ZplTurn;

#define SKIP_WITHOUT_RENDERER()                                                     \
    if (const QString why = zplRendererUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString()

struct Case {
    BarcodeSymbology symbology;
    const char* data;
    const char* decoded;  // what a scanner reads; null for the data itself; "" for a symbol zbar cannot read
    QRect box;            // in the label's dots
    int dpi = 203;
    ZplTurn turn = ZplTurn::None;
    bool asPicture = false;  // what the printer's own command cannot draw
};

// The dots of the label where the printed ink differs from libzint's modules
// at `moduleDots`, as the field's place says; nothing may be printed outside
// the symbol. An independent reading of the place: the symbol's own frame
// runs left to right, or (turned) top to bottom with its top at the right.
std::string moduleDifferences(const QImage& label, const BarcodeSymbol& symbol, const QRect& place, int moduleDots,
                              ZplTurn turn) {
    const QRect ink = lk::symbolInkModules(symbol);
    int count = 0;
    std::string out;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x) {
            bool want = false;
            if (place.contains(x, y)) {
                const int along = turn == ZplTurn::None ? x - place.left() : y - place.top();
                const int across = turn == ZplTurn::None ? y - place.top() : place.right() - x;
                want = symbol.dark(ink.left() + along / moduleDots,
                                   symbol.linear ? 0 : ink.top() + across / moduleDots);
            }
            if (printed(label, x, y) != want && ++count <= 5)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + (want ? " missing) " : " extra) ");
        }
    if (count) out += std::to_string(count) + " dots differ";
    return out;
}

TEST(ZplBarcode, EachKindPrintsWhereItsPlaceSaysAndReadsBack) {
    SKIP_WITHOUT_RENDERER();
    using S = BarcodeSymbology;
    const QRect wide(24, 20, 760, 160);
    const QRect square(40, 30, 300, 300);
    // The renderer misdraws a change to code set C after the start (">5"),
    // so the symbols here start in the set they change to; what ZPL makes
    // of such changes is read by the manual's rules in the next test.
    const Case cases[] = {
        // Code sets C and B, the characters ZPL writes as invocation codes,
        // and text beyond ASCII through FNC4 (which zbar does not apply).
        {S::Code128, "20240001-CTN-ab", nullptr, wide},
        {S::Code128, "1234PO>^~x_ok", nullptr, wide},
        {S::Code128, "Größe Éa-x", "", wide},
        // An SSCC at the GS1 minimum module, and a variable-length AI before
        // another, which takes an FNC1 after it.
        {S::Gs1_128, "(00)069012340000000016", "00069012340000000016", wide},
        {S::Gs1_128, "(400)47110(00)069012340000000016", "40047110\x1d" "00069012340000000016", QRect(24, 20, 1000, 160)},
        {S::Gs1_128, "(00)069012340000000016", "00069012340000000016", QRect(24, 20, 1500, 240), 300},
        // Modules wider than ^BY takes (GS1's 12 dots at 600 dpi and more).
        {S::Gs1_128, "(00)069012340000000016", "00069012340000000016", QRect(24, 20, 2600, 300), 600,
         ZplTurn::None, true},
        // Code set A (a control character), and a shift between code sets,
        // which ZPL has no code for that every printer takes.
        {S::Code128, "AB\tcd", nullptr, wide},
        {S::Code128, "ab\tcd", nullptr, wide, 203, ZplTurn::None, true},
        // Turned a quarter turn: reading from the top down.
        {S::Code128, "0042-CTN-x", nullptr, QRect(30, 24, 160, 760), 203, ZplTurn::Quarter},
        {S::DataMatrix, "CTN0000123PO4500012345", "", square},
        {S::DataMatrix, "CTN-12 of 250", "", square, 203, ZplTurn::Quarter},
        // Text beyond ASCII, which libzint marks as UTF-8.
        {S::DataMatrix, "箱号 12", "", square, 203, ZplTurn::None, true},
        // Too near the top for ^BQ, which prints 10 dots below its origin.
        {S::Qr, "CTN 7", nullptr, QRect(40, 0, 58, 58), 203, ZplTurn::None, true},
    };
    QByteArray zpl;
    std::vector<lk::ZplBarcodeField> fields;
    std::vector<BarcodeEncoding> encodings;
    std::vector<int> modules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const BarcodeEncoding e = encodeBarcode(c.symbology, QString::fromUtf8(c.data));
        ASSERT_TRUE(e.ok()) << e.error.toStdString();
        const int along = c.turn == ZplTurn::None ? c.box.width() : c.box.height();
        modules.push_back(lk::wholeDotModule(c.symbology, e.symbol->columns, along, c.dpi));
        fields.push_back(
            lk::zplBarcodeField(c.symbology, QString::fromUtf8(c.data), *e.symbol, c.box, modules.back(), c.turn));
        encodings.push_back(e);
        EXPECT_EQ(fields.back().asPicture, c.asPicture) << fields.back().commands.toStdString();
        zpl += "^XA^CI28" + fields.back().commands + "^XZ\n";
    }
    const ZplRendering r = renderZpl(zpl, QSize(2700, 800));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.labels.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.data) + " " + fields[i].commands.left(120).toStdString());
        EXPECT_EQ(moduleDifferences(r.labels[i], *encodings[i].symbol, fields[i].symbolDots, modules[i], c.turn), "");
        const std::string expected = c.decoded ? c.decoded : c.data;
        if (!expected.empty()) {
            EXPECT_EQ(decodedSymbols(r.labels[i], 2), QStringList{QString::fromUtf8(expected.c_str())});
        }
    }
}

// The printer encodes a QR code itself, with a mask (and maybe a version) of
// its own choosing: it must read back and start where the field says.
TEST(ZplBarcode, QrCodesReadBackFromWhereTheirPlaceSays) {
    SKIP_WITHOUT_RENDERER();
    const char* texts[] = {"箱号 12/250 唛头：ACME 上海", "PO^4711~a_b,c MA,", "0123456789"};
    QByteArray zpl;
    std::vector<lk::ZplBarcodeField> fields;
    for (const char* text : texts) {
        const BarcodeEncoding e = encodeBarcode(BarcodeSymbology::Qr, QString::fromUtf8(text));
        ASSERT_TRUE(e.ok()) << e.error.toStdString();
        fields.push_back(lk::zplBarcodeField(BarcodeSymbology::Qr, QString::fromUtf8(text), *e.symbol,
                                             QRect(40, 30, 300, 300), 300 / e.symbol->columns));
        EXPECT_FALSE(fields.back().asPicture);
        zpl += "^XA^CI28" + fields.back().commands + "^XZ\n";
    }
    const ZplRendering r = renderZpl(zpl, QSize(400, 400));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.labels.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(fields[i].commands.toStdString());
        EXPECT_EQ(decodedSymbols(r.labels[i], 2), QStringList{QString::fromUtf8(texts[i])});
        const QRect ink = inkBounds(r.labels[i], r.labels[i].rect(), isDark);
        EXPECT_EQ(ink.topLeft(), fields[i].symbolDots.topLeft());
    }
}

// Code 128's symbol characters, each a bar's and space's widths in modules.
const char* const kPatterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The modules a printer makes of ^BC field data without automatic packing,
// read by the ZPL manual's rules: a start code, characters as ASCII in code
// set B and as digit pairs in A and C, and the invocation codes by value.
std::vector<bool> printerModules(const QByteArray& fd) {
    std::vector<int> v;
    char set = 'B';
    qsizetype i = 2;
    if (fd.startsWith(">9")) {
        v = {103};
        set = 'A';
    } else if (fd.startsWith(">;")) {
        v = {105};
        set = 'C';
    } else {
        v = {104};
        if (!fd.startsWith(">:")) i = 0;
    }
    while (i < fd.size()) {
        if (fd[i] == '>') {
            const char code = fd[i + 1];
            i += 2;
            const int value = code == '<' ? 62 : code == '0' ? 30 : code == '=' ? 94 : 94 + (code - '0');
            v.push_back(value);
            if (value == 99) set = 'C';
            if (value == 100 && set != 'B') set = 'B';
            else if (value == 101 && set != 'A') set = 'A';
        } else if (set == 'B') {
            v.push_back(fd[i++] - 32);
        } else {
            v.push_back((fd[i] - '0') * 10 + (fd[i + 1] - '0'));
            i += 2;
        }
    }
    int sum = v[0];
    for (std::size_t k = 1; k < v.size(); ++k) sum += static_cast<int>(k) * v[k];
    v.push_back(sum % 103);
    v.push_back(106);
    std::vector<bool> out;
    for (const int value : v) {
        bool bar = true;
        for (const char* w = kPatterns[value]; *w; ++w, bar = !bar) out.insert(out.end(), *w - '0', bar);
    }
    return out;
}

TEST(ZplBarcode, Code128FieldDataMakesLibzintsSymbol) {
    using S = BarcodeSymbology;
    const std::pair<S, const char*> cases[] = {
        {S::Code128, "CTN-20240001-ab"},           // B, then C, then B
        {S::Code128, "PO>4500^7~x 12345678 ok"},  // ">", "^" and "~" among changes of set
        {S::Code128, "Größe 1234 Éa"},             // FNC4 in set B, and set C between
        {S::Code128, "\x01\x02" "ABCD\x03\x04"},   // set A, written as digit pairs
        {S::Gs1_128, "(400)PO-4711(00)069012340000000016"},
        {S::Gs1_128, "(00)069012340000000016(10)AB12"},
    };
    for (const auto& [symbology, data] : cases) {
        SCOPED_TRACE(data);
        const BarcodeEncoding e = encodeBarcode(symbology, QString::fromUtf8(data));
        ASSERT_TRUE(e.ok()) << e.error.toStdString();
        const QByteArray fd = lk::zplCode128Data(*e.symbol);
        ASSERT_FALSE(fd.isEmpty());
        EXPECT_TRUE(std::all_of(fd.begin(), fd.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '^' && c != '~'; }))
            << fd.toStdString();
        const std::vector<bool> printed = printerModules(fd);
        const QRect ink = lk::symbolInkModules(*e.symbol);
        ASSERT_EQ(static_cast<int>(printed.size()), ink.width()) << fd.toStdString();
        for (int x = 0; x < ink.width(); ++x) ASSERT_EQ(printed[x], e.symbol->dark(ink.left() + x, 0)) << x << " " << fd.toStdString();
    }
    // A shift between code sets has no invocation code that every printer takes.
    const BarcodeEncoding shifted = encodeBarcode(S::Code128, QStringLiteral("ab\tcd"));
    ASSERT_TRUE(shifted.ok());
    EXPECT_TRUE(lk::zplCode128Data(*shifted.symbol).isEmpty());
}

// The module ZPL gets is the one the PDF drawn for that printer gets.
TEST(ZplBarcode, ModulesAreWholeDotsNeverBelowTheGs1Minimum) {
    EXPECT_EQ(lk::gs1MinimumModuleDots(203), 4);
    EXPECT_EQ(lk::gs1MinimumModuleDots(300), 6);
    EXPECT_EQ(lk::gs1MinimumModuleDots(600), 12);
    // 100 modules in 350 dots: 3 dots; GS1-128 may not go below 4 (it
    // outgrows its box instead), and a box too small still gets one dot.
    EXPECT_EQ(lk::wholeDotModule(BarcodeSymbology::Code128, 100, 350, 203), 3);
    EXPECT_EQ(lk::wholeDotModule(BarcodeSymbology::Gs1_128, 100, 350, 203), 4);
    EXPECT_EQ(lk::wholeDotModule(BarcodeSymbology::Gs1_128, 100, 350, 300), 6);
    EXPECT_EQ(lk::wholeDotModule(BarcodeSymbology::Qr, 29, 20, 203), 1);
}

}  // namespace
