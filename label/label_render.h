#pragma once
// The one label renderer: every front end (the preview's elements, the
// window's print, larkspan-print, the benchmarks) draws labels and sheets
// here.
//
// Each label is drawn straight onto the sheet: one transform maps page
// picture pixels onto the sheet (sheet_layout.h), and the picture and every
// element go through it. Drawing the same picture object on every sheet
// lets PDF output embed it once per job instead of once per sheet.

#include "barcode_element.h"
#include "field_template.h"
#include "font_description.h"
#include "label_run.h"
#include "print_job_record.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>
#include <memory>
#include <vector>

class QPainter;

// The number as it is drawn on the page picture, in picture pixels: the font
// (cell height h x heightRatio, truncated) and the top-left corner of its
// cell (each coordinate computed in full and truncated once).
struct LabelNumberStyle {
    lk::FontDescription font;
    QPointF reference;
    lk::ColorRef color = 0;
    CartonNumberFormat format;  // how each number is written
    int lastNumber = 0;         // the total a number's "/total" takes from the run
};
LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h);

// The text printed for carton `number` of the job.
QString labelNumberText(const LabelNumberStyle& style, int number);

// A text element as it is drawn on a label of w by h pixels: its template
// bound to the job's fields, its font (cell height h x heightRatio,
// truncated), the first line's reference point (placed as the number's is)
// and the step from one line to the next.
struct TextElementStyle {
    lk::FieldTemplate text;
    lk::FontDescription font;
    QPointF reference;  // the first line's
    QPointF lineStep;   // upright: one cell down; turned: one cell to the left
    lk::ColorRef color = 0;
};

// A barcode element as it is drawn on a label of w by h pixels: its data
// template bound to the job's fields, the SSCC that its {SSCC} stands for,
// and its box. A linear code's bars fill the box's width (quiet zones
// included) and its height, less the text's line when it has one; a 2-D
// code is the largest square the box holds, at the box's top-left corner.
struct BarcodeElementStyle {
    BarcodeSymbology symbology = BarcodeSymbology::Code128;
    lk::FieldTemplate data;
    std::optional<lk::SsccDefinition> sscc;  // the element's own; else the label's
    QRectF box;
    bool humanReadable = false;
    QString textFace;  // the face of the human-readable text: the number's
};

// Everything drawn over the picture of each label of a job.
struct LabelStyle {
    LabelNumberStyle number;
    std::vector<TextElementStyle> texts;
    std::vector<BarcodeElementStyle> barcodes;
    std::optional<lk::SsccDefinition> sscc;  // what {SSCC} stands for in the texts: the first barcode's
    const lk::PackingList* packingList = nullptr;  // the job's, which outlives the style
    int total = 0;
    std::shared_ptr<BarcodeCache> barcodeCache;    // the job's
};
// The style of the job's labels at w by h pixels. A template field that the
// job cannot fill is left empty here; jobFieldError() refuses such a job
// before it prints.
LabelStyle labelStyle(const PrintJobRecord& job, int w, int h);

// The fields the job offers its templates.
lk::AvailableFields jobFields(const PrintJobRecord& job);
// The first text element whose template names a field the job cannot fill
// (or cannot be read), with the message; then the first barcode element and
// carton whose data cannot be made into a symbol (a field the job cannot
// fill, an SSCC the carton does not fit, data the symbology refuses); empty
// when every element of every carton of the run can be printed.
// Without encodeEveryCarton the barcodes are checked as far as their
// templates and SSCC definitions go, and barcodeRefusal() (barcode_check.h)
// checks each carton's symbols later, beside the drawing of a long run.
QString jobFieldError(const PrintJobRecord& job, bool encodeEveryCarton = true);

// What carton `number`'s label says in the style's fields.
lk::CartonContext cartonContext(const LabelStyle& style, int number);
// The text element's lines for a carton.
QStringList textElementLines(const TextElementStyle& text, const lk::CartonContext& carton);
// The barcode element's data for a carton, with its own SSCC when it defines
// one; empty when a field cannot be filled.
QString barcodeElementData(const BarcodeElementStyle& barcode, const lk::CartonContext& carton);

// Draws one label through toSheet: the picture with smooth scaling, clipped
// to the label (`label`, in picture pixels; empty: the picture's own
// rectangle), and every element over it for carton `number`. An empty
// picture draws nothing.
void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelStyle& style, int number,
               const QRectF& label = QRectF());
// The same with the number alone, written as `number`.
void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelNumberStyle& style,
               const QString& number, const QRectF& label = QRectF());

// Draws the elements other than the number (texts and barcodes), in label
// pixels, for a carton: what the preview draws over its picture beside its
// number. A barcode whose data cannot be encoded is left out; the check
// before printing refuses such a job.
void drawTextElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton);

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
void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelStyle& style,
               const std::vector<int>& cartons, const SheetLook& look = {});
// The same for a plain run's numbers, the number alone on each label.
void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelNumberStyle& style,
               SheetNumbers numbers);
