#pragma once
// A text with fields in braces, filled in for each carton:
//   {n}      the carton number in plain decimal
//   {N}      the total: the last carton number of the run or of the packing list
//   {箱号}   the carton number as the number element writes it
//   {SSCC}   the carton's SSCC, when a barcode element defines one
//   {name}   the carton's cell in the packing-list column headed `name`
// "{{" and "}}" stand for literal braces. Spaces around a field's name are
// ignored ("{ PO }" is {PO}); a column of exactly the field's name is
// taken first, else one of the same usual name in another spelling ({PO}
// fills from "P/O NO." or "订单号"; column_names.h). {n}, {N}
// and {箱号} always mean the carton; {SSCC} means the defined SSCC, and a
// packing-list column of that name only when no SSCC is defined.
//
// A template is parsed once into parts, bound once to the fields at hand
// (which checks every field and resolves column names to row positions),
// and then expanded for every carton without further lookups.

#include <QString>
#include <QStringList>

#include <vector>

namespace lk {

// What a template may name besides {n}, {N} and {箱号}.
struct AvailableFields {
    bool hasPackingList = false;
    QStringList columns;  // the packing list's field names, in the order of a row's values
    bool hasSscc = false; // a barcode element defines the SSCC
};

// What bind() makes of a field that cannot be given: an error (a job that
// prints is refused), or for the window's preview the field's own name in
// braces, drawn as literal text ("{STYLE NO}"), so that the text stays in
// view while the clerk fixes it.
enum class UnfilledFields { Refused, Named };

// One carton, as the template fills it in.
struct CartonContext {
    int number = 0;
    int total = 0;
    QString numberText;                // the number element's text of this carton
    const QStringList* row = nullptr;  // the carton's row values, in the order of AvailableFields::columns; null without a packing list
    QString sscc;                      // the carton's SSCC; empty when none is defined
};

class FieldTemplate {
public:
    struct Part {
        // Unfilled: a field bound with UnfilledFields::Named that cannot be given.
        enum class Kind { Literal, Number, Total, NumberText, Sscc, Column, Unfilled };
        Kind kind = Kind::Literal;
        QString text;     // Literal: the text itself; otherwise the field's name
        int column = -1;  // Column: the position in the row, once bound
    };

    FieldTemplate() = default;  // the empty template, which expands to ""
    explicit FieldTemplate(const QString& text);

    const QString& text() const { return text_; }
    // The parse error, or after bind() the first field that cannot be given;
    // empty when the template can be expanded.
    const QString& error() const { return error_; }
    bool isValid() const { return error_.isEmpty(); }
    const std::vector<Part>& parts() const { return parts_; }
    bool hasFields() const;
    // The names of the fields, in order of first use, each once.
    QStringList fieldNames() const;

    // Checks every field against `fields` and resolves column names. Returns
    // the message for the first field that cannot be given, also kept as
    // error(); empty when all can. A template that did not parse keeps its
    // parse error. May be called again when the fields change.
    QString bind(const AvailableFields& fields, UnfilledFields unfilled = UnfilledFields::Refused);

    // One short message for each field that cannot be given, in order of
    // first use and each once ("字段 {STYLE NO} 在装箱单中没有对应的列");
    // for a template that does not parse, its parse error alone; empty when
    // every field can be given. What the window shows beside the text being
    // edited.
    QStringList problems(const AvailableFields& fields) const;

    // The text of `carton`. Fields the template was not bound to, and cells
    // beyond the end of a short row, give empty text.
    QString expand(const CartonContext& carton) const;

    // An expanded value as lines to draw: split at "\r\n", "\n" and "\r".
    static QStringList lines(const QString& value);

private:
    QString text_;
    QString error_;
    bool parsed_ = true;
    std::vector<Part> parts_;
    qsizetype literalLength_ = 0;
};

}  // namespace lk
