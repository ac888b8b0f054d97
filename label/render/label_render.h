#pragma once
// The one label renderer: every front end (the preview's elements, the
// window's print, larkspan-print, the benchmarks) draws labels and sheets
// here, and every check measures elements here.
//
// Each label is drawn straight onto the sheet: one transform maps label
// pixels (the page picture's, or a blank label's canvas) onto the sheet
// (sheet_layout.h), and the picture and every element go through it, in the
// elements' order. Drawing the same picture object on every sheet lets PDF
// output embed it once per job instead of once per sheet; the same holds
// for a picture element.
//
// Each kind of element has one drawing case and one measuring case
// (elementBox), both from the element's style: what a check measures is
// what prints.

#include "barcode_element.h"
#include "barcode_symbol.h"
#include "field_template.h"
#include "font_description.h"
#include "label_run.h"
#include "print_job_record.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QPainter;
class TextRunCache;

// What a label is drawn on: the design's page picture, or for a blank label
// no picture and the canvas's size (a white label: nothing is drawn where
// no element is).
struct LabelCanvas {
    QImage picture;
    QSize size;
    LabelCanvas() = default;
    // The page picture itself (and a null picture: nothing to draw on).
    LabelCanvas(const QImage& page) : picture(page), size(page.size()) {}  // NOLINT: a picture is a canvas
    LabelCanvas(QImage page, QSize canvas) : picture(std::move(page)), size(canvas) {}
    bool isNull() const { return size.isEmpty(); }
};

// The canvas of the job's labels: the picture, or with no picture for a
// blank label, a canvas of the label's paper (blankLabelCanvas); null when
// there is neither.
LabelCanvas labelCanvas(const QImage& picture, const PrintJobRecord& job);

// The cell height of a number element, as a fraction of the label's height:
// its face's cell at its size, over the 665 units of its size.
double numberHeightRatio(const NumberElement& number);

// How a style is computed. Print: in the label's pixels, each font's cell
// truncated to whole pixels as it prints, and prepared for drawing. Measure:
// on the window's 470 by 665 preview, each font at the size the user chose
// (a number at its size, a text's cell rounded) and places unrounded, as
// the edge checks and the window's hit-testing measure. Fields: a carton's
// templates and SSCCs alone, without fonts (what the barcode check needs,
// on threads of its own).
enum class StyleUse { Print, Measure, Fields };

// A number element as drawn: the font, the top-left corner of its text's
// cell (the reference), and the top-left corner of its box.
struct NumberElementStyle {
    lk::FontDescription font;
    std::optional<lk::PreparedFont> prepared;  // Print: the font made once
    QPointF reference;
    QPointF topLeft;
    lk::ColorRef color = 0;
    int direction = 0;
};

// A text element as it is drawn: its template bound to the job's fields, its
// font, the first line's reference point (placed as the number's is) and the
// step from one line to the next.
struct TextElementStyle {
    lk::FieldTemplate text;
    lk::FontDescription font;
    std::optional<lk::PreparedFont> prepared;  // Print: the font made once
    QPointF reference;  // the first line's
    QPointF topLeft;    // the box's
    QPointF lineStep;   // upright: one cell down; turned: one cell to the left
    lk::ColorRef color = 0;
    int direction = 0;
};

// A barcode element as it is drawn: its data template bound to the job's
// fields, the SSCC that its {SSCC} stands for, and its box. A linear code's
// bars fill the box's width (quiet zones included) and its height, less the
// text's line when it has one; a 2-D code is the largest square the box
// holds, at the box's top-left corner. For a printer of known resolution
// (LabelStyle::barcodeDpi) the modules are whole dots instead, on the
// printer's dot grid (barcode_dots.h).
struct BarcodeElementStyle {
    BarcodeSymbology symbology = BarcodeSymbology::Code128;
    lk::FieldTemplate data;
    std::optional<lk::SsccDefinition> sscc;  // the element's own; else the label's
    const lk::CartonSsccs* ssccs = nullptr;  // the job's, which outlive the style
    QRectF box;
    bool humanReadable = false;
    QString textFace;  // the face of the human-readable text: the number's
};

// A line: its ends and width in label pixels.
struct LineElementStyle {
    QLineF line;
    double width = 0;
    lk::ColorRef color = 0;
};

// A box, diamond or ellipse: its box, the outline's width drawn inside it,
// its colours.
struct ShapeElementStyle {
    enum class Form { Box, Diamond, Ellipse };
    Form form = Form::Box;
    QRectF box;
    double width = 0;
    lk::ColorRef color = 0;
    std::optional<lk::ColorRef> fill;
};

// A picture: its box, and the decoded picture every label shares; a PNG
// kept lossless in a PDF file (a JPEG is one already).
struct PictureElementStyle {
    QRectF box;
    QImage image;
    bool lossless = false;
};

using ElementStyle = std::variant<NumberElementStyle, TextElementStyle, BarcodeElementStyle, LineElementStyle,
                                  ShapeElementStyle, PictureElementStyle>;

// Everything drawn over the picture of each label of a job.
struct LabelStyle {
    std::vector<ElementStyle> elements;  // one for each of the job's elements, in their order
    CartonNumberFormat format;           // how each number is written
    int total = 0;                       // {N}, and the total a number's "/total" takes from the run
    std::optional<lk::SsccDefinition> sscc;  // what {SSCC} stands for in the texts: the first barcode's
    const lk::PackingList* packingList = nullptr;  // the job's, which outlives the style
    const lk::CartonSsccs* ssccs = nullptr;        // the job's given SSCCs, which outlive the style
    std::shared_ptr<BarcodeCache> barcodeCache;    // the job's
    // Print: the texts laid out once, on the thread that made the style
    // (text_runs.h); Print and Measure: the fonts texts are measured with,
    // made once. None for a style of the fields alone.
    std::shared_ptr<TextRunCache> textRuns;
    // The printer's resolution the barcodes are laid out for; 0: none, each
    // symbol fills its box.
    int barcodeDpi = 0;
};
// The style of the job's labels at w by h pixels. A text whose template
// names a field the job cannot fill is left out here (or, for the window's
// preview, drawn with the field's name in braces: unfilledFieldsNamed); the
// refusal (job_refusal.h) refuses such a job before it prints.
LabelStyle labelStyle(const PrintJobRecord& job, int w, int h, StyleUse use = StyleUse::Print);
// The area the checks and the window measure a label in: the 470 by 665
// preview for a design's page picture, as the preview shows it; for a blank
// label its paper's shape, 665 high, so that an element measured there
// takes the share of the label it takes on paper. A number's size (units of
// a label 665 high) is its cell there.
QSize measuringArea(const PrintJobRecord& job);
// The style the checks and the window measure with: StyleUse::Measure on
// the measuring area.
LabelStyle measuringStyle(const PrintJobRecord& job);

// The fields the job offers its templates.
lk::AvailableFields jobFields(const PrintJobRecord& job);

// What carton `number`'s label says in the style's fields.
lk::CartonContext cartonContext(const LabelStyle& style, int number);
// The text element's lines for a carton.
QStringList textElementLines(const TextElementStyle& text, const lk::CartonContext& carton);
// The barcode element's data for a carton, with its own SSCC when it defines
// one; empty when a field cannot be filled.
QString barcodeElementData(const BarcodeElementStyle& barcode, const lk::CartonContext& carton);

// Where a barcode's parts lie in its box, in the style's pixels: the symbol
// (a linear code's bars above its text line), and the human-readable text's
// cell, a fifth of the box high (smaller when the text would be wider than
// the box), centred under the bars.
struct BarcodeLayout {
    QRectF symbol;
    QString text;  // empty: no text line
    int textCell = 0;
    QPointF textAt;  // the text cell's top-left corner
};
// The text is measured with the fonts kept in `fonts` (none: made afresh).
BarcodeLayout barcodeLayout(const BarcodeElementStyle& barcode, const BarcodeSymbol& symbol,
                            TextRunCache* fonts = nullptr);

// How an element changes from one label of a run to the next: not at all
// (a frame, a fixed text: the same on every label), with the packing list's
// row (a text of its columns alone, the same on every carton of an order),
// or with each carton (the number, a text or barcode with {n}, {箱号} or
// {SSCC}). Output that builds labels of pieces (a label printer's stored
// graphic and its per-label fields) asks here.
enum class ElementChange { Never, WithRow, WithCarton };
ElementChange elementChange(const LabelStyle& style, std::size_t index);

// The box element `index` covers for a carton, in the style's pixels: a
// number's or a text's box for that carton's text, a barcode's, a frame's or
// a picture's box, a line's ends with its width. What the edge check and
// the window's hit-testing measure.
QRectF elementBox(const LabelStyle& style, std::size_t index, const lk::CartonContext& carton);

// Which of a style's elements to draw: those from `first` up to `last`,
// inclusive (the whole list by default).
struct ElementSpan {
    std::size_t first = 0;
    std::size_t last = static_cast<std::size_t>(-1);
};

// Which parts of a label are drawn: all of them, or for output that builds
// a label of pieces (a label printer's graphic stored once, and the fields
// of each label) the picture or not, a choice of the elements, and of a
// barcode its symbol or its human-readable text alone.
struct LabelParts {
    bool picture = true;
    ElementSpan span;
    std::function<bool(std::size_t index)> element;  // null: every element
    bool barcodeSymbols = true;
    bool barcodeTexts = true;
};

// Draws the parts' elements (all of them by default) in the style's pixels
// for a carton, in their order. A barcode whose data cannot be encoded is
// left out; the check before printing refuses such a job.
void drawElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton,
                  const LabelParts& parts = {});
// The same without the number elements (numbers false).
void drawElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton, bool numbers);

// Draws one label through toSheet: the picture with smooth scaling, clipped
// to the label (`label`, in canvas pixels; empty: the whole canvas), and
// every element over it for carton `number`; or of these the parts asked
// for. A null canvas draws nothing.
void drawLabel(QPainter& p, const LabelCanvas& canvas, const QTransform& toSheet, const LabelStyle& style, int number,
               const QRectF& label = QRectF(), const LabelParts& parts = {});

// How a sheet is laid out beyond its labels per sheet.
struct SheetLook {
    bool keepProportions = false;  // labels keep the page picture's proportions in their cells
    bool cutLines = false;         // thin lines between the cells
    // The label is only the design's own rectangle of the page picture
    // (fractions of the page; empty: the whole page), kept in its proportions.
    bool designOnly = false;
    QRectF designRect;
};
SheetLook sheetLook(const PrintJobRecord& job);

// Draws the labels of one sheet whose printable area is `sheet` device
// pixels: the cartons in their cells (LabelRun::kEmptyCell leaves a cell
// empty), and the cutting lines when asked for.
void drawSheet(QPainter& p, const LabelCanvas& canvas, QSize sheet, int labelsPerSheet, const LabelStyle& style,
               const std::vector<int>& cartons, const SheetLook& look = {});

// The job's first number element as drawn on a label of w by h pixels, with
// the format and the total: for drawing and checking the number alone.
struct LabelNumberStyle {
    lk::FontDescription font;
    QPointF reference;
    lk::ColorRef color = 0;
    CartonNumberFormat format;
    int lastNumber = 0;
};
LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h);
// The text printed for carton `number`.
QString labelNumberText(const LabelNumberStyle& style, int number);
// The sheet of a plain run's numbers with the job's elements, the number
// elements alone.
void drawSheet(QPainter& p, const LabelCanvas& canvas, QSize sheet, const PrintJobRecord& job, SheetNumbers numbers);
