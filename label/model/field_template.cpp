/*
 * Parses a braced-field template into literal and field parts, binds those parts to the fields a
 * job has, and then fills them in for each carton. On a brace error the constructor keeps no parts
 * and records the message instead. bind() turns each name field into an SSCC, a row position, an
 * Unfilled placeholder or an error. expand() walks the bound parts without lookups. problems()
 * checks names without touching the parts.
 */
#include "field_template.h"

#include "column_names.h"
#include "untrusted_text.h"

#include <QRegularExpression>

namespace lk {

namespace {

// Names are compared exactly after trimming, so {n} and {N} differ by case alone, and any other
// name, such as {Number}, is a column.
const QString kNumberField = QStringLiteral("n");
const QString kTotalField = QStringLiteral("N");
const QString kNumberTextField = QStringLiteral("箱号");
const QString kSsccField = QStringLiteral("SSCC");

// A field as a message names it: quoted short and harmless, since the
// template may come from a stranger's mark.
QString fieldInBraces(const QString& name) { return QLatin1Char('{') + shownText(name) + QLatin1Char('}'); }

// The columns a packing list has, for a message: at most a screenful.
QString columnList(const QStringList& columns) {
    // With 25 columns the message shows the first 20, joined by 、, then " 等 25 列". That count is
    // all columns, not only those left out.
    constexpr int kShown = 20;
    QStringList shown;
    for (qsizetype i = 0; i < columns.size() && i < kShown; ++i) shown << shownText(columns[i], 40);
    QString out = shown.join(QStringLiteral("、"));
    if (columns.size() > kShown) out += QStringLiteral(" 等 ") + QString::number(columns.size()) + QStringLiteral(" 列");
    return out;
}

// Why a field cannot be given, in a few words; a column's message lists
// the packing list's columns only where bind() says so.
QString unfilledMessage(const QString& name, const AvailableFields& fields) {
    // Joined, never through QString::arg: a name's own "%1" stays as it is.
    if (name == kSsccField && !fields.hasSscc) return QStringLiteral("字段 {SSCC} 需要先在条码中设置 SSCC");
    if (fields.hasPackingList)
        return QStringLiteral("字段 ") + fieldInBraces(name) + QStringLiteral(" 在装箱单中没有对应的列");
    return QStringLiteral("字段 ") + fieldInBraces(name) + QStringLiteral(" 需要装箱单，请先载入装箱单");
}

// Whether a field other than {n}, {N} and {箱号} can be given.
bool givenField(const QString& name, const AvailableFields& fields) {
    // This keeps bind()'s order: a defined SSCC wins, and a packing-list column named SSCC is
    // looked up only when no SSCC is defined.
    if (name == kSsccField && fields.hasSscc) return true;
    return fields.hasPackingList && usualColumn(name, fields.columns) >= 0;
}

}  // namespace

FieldTemplate::FieldTemplate(const QString& text) : text_(text) {
    QString literal;
    auto flushLiteral = [&] {
        if (literal.isEmpty()) return;
        literalLength_ += literal.size();
        parts_.push_back({Part::Kind::Literal, std::move(literal), -1});
        literal.clear();
    };
    // Drops every part already built, so a template that fails to parse expands to empty text, and
    // bind() and problems() report only this message.
    auto fail = [&](const char* message) {
        parts_.clear();
        literalLength_ = 0;
        parsed_ = false;
        error_ = QString::fromUtf8(message);
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'}') {
            // A doubled brace is one literal brace, consumed before any field is sought, so
            // "{{n}}" is the text "{n}" and not a field.
            if (i + 1 < size && text[i + 1] == u'}') {
                literal += c;
                ++i;
                continue;
            }
            fail("模板中的“}”没有对应的“{”");
            return;
        }
        if (c != u'{') {
            literal += c;
            continue;
        }
        if (i + 1 < size && text[i + 1] == u'{') {
            literal += c;
            ++i;
            continue;
        }
        // A field: up to the next "}", with no "{" inside.
        qsizetype end = i + 1;
        while (end < size && text[end] != u'}' && text[end] != u'{') ++end;
        // A second "{" before the closing brace, as in "{a{b}", counts as an unclosed field rather
        // than part of a name.
        if (end == size || text[end] == u'{') {
            fail("模板中的“{”没有对应的“}”");
            return;
        }
        const QString name = text.mid(i + 1, end - i - 1).trimmed();
        if (name.isEmpty()) {
            fail("模板中有空字段“{}”");
            return;
        }
        flushLiteral();
        Part part;
        part.text = name;
        if (name == kNumberField) part.kind = Part::Kind::Number;
        else if (name == kTotalField) part.kind = Part::Kind::Total;
        else if (name == kNumberTextField) part.kind = Part::Kind::NumberText;
        else part.kind = Part::Kind::Column;  // {SSCC} is settled by bind()
        parts_.push_back(std::move(part));
        i = end;
    }
    // "C/NO. {n}/{N}" ends as Literal "C/NO. ", Number, Literal "/", Total, with literalLength_ 7.
    flushLiteral();
}

bool FieldTemplate::hasFields() const {
    for (const Part& p : parts_)
        if (p.kind != Part::Kind::Literal) return true;
    return false;
}

QStringList FieldTemplate::fieldNames() const {
    QStringList names;
    for (const Part& p : parts_)
        if (p.kind != Part::Kind::Literal && !names.contains(p.text)) names.append(p.text);
    return names;
}

QString FieldTemplate::bind(const AvailableFields& fields, UnfilledFields unfilled) {
    if (!parsed_) return error_;
    error_.clear();
    for (Part& p : parts_) {
        // Only name fields are rebound. A part left Sscc, Column or Unfilled by an earlier bind()
        // is reset to an unresolved Column first, so binding again after the fields change starts
        // clean.
        if (p.kind == Part::Kind::Literal || p.kind == Part::Kind::Number || p.kind == Part::Kind::Total ||
            p.kind == Part::Kind::NumberText)
            continue;
        p.kind = Part::Kind::Column;
        p.column = -1;
        if (p.text == kSsccField && fields.hasSscc) {
            p.kind = Part::Kind::Sscc;
            continue;
        }
        if (fields.hasPackingList) p.column = int(usualColumn(p.text, fields.columns));
        if (p.column >= 0) continue;
        if (unfilled == UnfilledFields::Named) {
            // Shown as the template names it; expand() writes it as it is.
            p.kind = Part::Kind::Unfilled;
            continue;
        }
        // Only the first failing field sets the message, but the loop goes on so later columns
        // still get their positions. A failed part keeps column -1 and expands to nothing. The
        // column list is added only where the name could have been a column.
        if (error_.isEmpty()) {
            error_ = unfilledMessage(p.text, fields);
            if (fields.hasPackingList && p.text != kSsccField)
                error_ += QStringLiteral("；装箱单的列：") + columnList(fields.columns);
        }
    }
    return error_;
}

QStringList FieldTemplate::problems(const AvailableFields& fields) const {
    if (!parsed_) return {error_};
    QStringList out;
    // Goes by distinct names, so a field used twice yields one message. It reads no bound state,
    // so it answers for the fields given, whatever bind() last saw.
    for (const QString& name : fieldNames()) {
        if (name == kNumberField || name == kTotalField || name == kNumberTextField || givenField(name, fields)) continue;
        out << unfilledMessage(name, fields);
    }
    return out;
}

QString FieldTemplate::expand(const CartonContext& carton) const {
    QString out;
    out.reserve(literalLength_ + 16 * qsizetype(parts_.size()));
    for (const Part& p : parts_) {
        switch (p.kind) {
            case Part::Kind::Literal: out += p.text; break;
            case Part::Kind::Number: out += QString::number(carton.number); break;
            case Part::Kind::Total: out += QString::number(carton.total); break;
            case Part::Kind::NumberText: out += carton.numberText; break;
            case Part::Kind::Sscc: out += carton.sscc; break;
            case Part::Kind::Unfilled: out += QLatin1Char('{') + p.text + QLatin1Char('}'); break;
            case Part::Kind::Column:
                // A null row, an unresolved column or a row shorter than the header each give
                // empty text.
                if (carton.row && p.column >= 0 && p.column < carton.row->size()) out += carton.row->at(p.column);
                break;
        }
    }
    return out;
}

QStringList FieldTemplate::lines(const QString& value) {
    // The two-character break is tried first, so "a\r\nb" gives two lines and not an empty one
    // between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return value.split(breaks);
}

}  // namespace lk
