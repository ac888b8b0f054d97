// Field templates: parsing, checking the fields against what is loaded, and
// filling them in for a carton.

#include "column_names.h"
#include "field_template.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using lk::AvailableFields;
using lk::CartonContext;
using lk::FieldTemplate;

// Column names in the order of the row's cells below; a field is filled from the cell at its
// column's index, so {毛重} takes "10.8" from index 1.
const QStringList kColumns = {QStringLiteral("PO"), QStringLiteral("毛重"), QStringLiteral("品名")};
const QStringList kRow = {QStringLiteral("PO-1"), QStringLiteral("10.8"), QStringLiteral("男士夹克")};

// Judging by the cases below, the three values are whether a packing list is loaded, that list's
// columns, and whether an SSCC is set in a barcode.
AvailableFields packingListFields(bool sscc = false) { return {true, kColumns, sscc}; }

// Carton 7 of 46, with a value for every kind of field; row is only a pointer, so the row it
// points to must outlive the context, which holds here because kRow is global.
CartonContext carton7() {
    CartonContext c;
    c.number = 7;
    c.total = 46;
    c.numberText = QStringLiteral("C/NO. 007");
    c.row = &kRow;
    c.sscc = QStringLiteral("069012340000000078");
    return c;
}

// Doubled braces are literal and spaces inside a field are trimmed; "{{{n}}}" reads as "{{" giving
// "{", then "{n}" giving 7, then "}}" giving "}", so the result is "{7}".
TEST(FieldTemplate, ExpandsFieldsAndBraces) {
    struct Case { const char* text; const char* expanded; };
    const Case cases[] = {
        {"", ""},
        {"MADE IN CHINA", "MADE IN CHINA"},
        {"{n}/{N}", "7/46"},
        {"{箱号}", "C/NO. 007"},
        {"PO: {PO}\nG.W. {毛重}KG", "PO: PO-1\nG.W. 10.8KG"},
        {"{品名}{品名}", "男士夹克男士夹克"},
        {"{ PO }", "PO-1"},
        {"{SSCC}", "069012340000000078"},
        {"{{n}}", "{n}"},
        {"{{{n}}}", "{7}"},
        {"a}}b{{c", "a}b{c"},
    };
    for (const Case& c : cases) {
        FieldTemplate t(QString::fromUtf8(c.text));
        // bind reports an empty string on success, and it must come before expand. SSCC is
        // available here so that {SSCC} resolves.
        EXPECT_EQ(t.bind(packingListFields(true)), QString()) << c.text;
        EXPECT_EQ(t.expand(carton7()), QString::fromUtf8(c.expanded)) << c.text;
    }
}

// A "}" closes the open field before it can pair as an escape: "{n}}" is field n followed by a
// lone "}", and "{a{b}}" finds a second "{" inside a field.
TEST(FieldTemplate, RefusesUnmatchedBracesAndEmptyFields) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"{n", "模板中的“{”没有对应的“}”"},
        {"PO {PO", "模板中的“{”没有对应的“}”"},
        {"{a{b}}", "模板中的“{”没有对应的“}”"},
        {"n}", "模板中的“}”没有对应的“{”"},
        {"{n}}", "模板中的“}”没有对应的“{”"},
        {"}{n}", "模板中的“}”没有对应的“{”"},
        {"{}", "模板中有空字段“{}”"},
        {"x { } y", "模板中有空字段“{}”"},
    };
    for (const Case& c : cases) {
        FieldTemplate t(QString::fromUtf8(c.text));
        EXPECT_EQ(t.error(), QString::fromUtf8(c.error)) << c.text;
        // A template that fails to parse keeps no parts, so it expands nothing.
        EXPECT_TRUE(t.parts().empty()) << c.text;
        // Binding does not clear a parse error.
        EXPECT_EQ(t.bind(packingListFields(true)), QString::fromUtf8(c.error)) << c.text;
        EXPECT_FALSE(t.isValid()) << c.text;
    }
}

// bind reports only the first field it cannot fill. In "{n} {PO} {净重} {颜色}" that is 净重, and the
// message lists the columns the list does have. A column named SSCC also satisfies {SSCC} without
// a barcode.
TEST(FieldTemplate, ChecksFieldsAgainstWhatIsLoaded) {
    const AvailableFields none;
    const AvailableFields ssccOnly{false, {}, true};
    const AvailableFields listWithSsccColumn{true, {QStringLiteral("SSCC")}, false};
    struct Case { const char* text; AvailableFields fields; const char* error; };
    const Case cases[] = {
        // The carton's own fields need nothing loaded.
        {"{n}{N}{箱号}", none, ""},
        {"{PO}", none, "字段 {PO} 需要装箱单，请先载入装箱单"},
        {"{PO}", packingListFields(), ""},
        // The columns that there are, to choose from.
        {"{STYLE}", packingListFields(), "字段 {STYLE} 在装箱单中没有对应的列；装箱单的列：PO、毛重、品名"},
        {"{n} {PO} {净重} {颜色}", packingListFields(), "字段 {净重} 在装箱单中没有对应的列；装箱单的列：PO、毛重、品名"},
        {"{SSCC}", none, "字段 {SSCC} 需要先在条码中设置 SSCC"},
        {"{SSCC}", packingListFields(), "字段 {SSCC} 需要先在条码中设置 SSCC"},
        {"{SSCC}", ssccOnly, ""},
        {"{SSCC}", listWithSsccColumn, ""},
    };
    for (const Case& c : cases) {
        FieldTemplate t(QString::fromUtf8(c.text));
        EXPECT_EQ(t.bind(c.fields), QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(t.error(), QString::fromUtf8(c.error)) << c.text;
    }
}

// problems() names each unfillable field once, in order of first appearance and trimmed, without
// the column list that bind adds.
TEST(FieldTemplate, SaysEachFieldItCannotFillAndTheWindowsPreviewNamesThem) {
    const AvailableFields none;
    struct Case { const char* text; AvailableFields fields; QStringList problems; const char* preview; };
    const Case cases[] = {
        {"{n} {PO} {毛重}", packingListFields(), {}, "7 PO-1 10.8"},
        {"{STYLE NO}/{ 颜色 } {STYLE NO} {PO}", packingListFields(),
         {QStringLiteral("字段 {STYLE NO} 在装箱单中没有对应的列"), QStringLiteral("字段 {颜色} 在装箱单中没有对应的列")},
         "{STYLE NO}/{颜色} {STYLE NO} PO-1"},
        {"PO {PO}", none, {QStringLiteral("字段 {PO} 需要装箱单，请先载入装箱单")}, "PO {PO}"},
        {"{SSCC}", none, {QStringLiteral("字段 {SSCC} 需要先在条码中设置 SSCC")}, "{SSCC}"},
        // Braces written as braces stay what they are.
        {"{{x}} {x}", packingListFields(), {QStringLiteral("字段 {x} 在装箱单中没有对应的列")}, "{x} {x}"},
        {"{PO", packingListFields(), {QStringLiteral("模板中的“{”没有对应的“}”")}, ""},
    };
    const QStringList row{QStringLiteral("PO-1"), QStringLiteral("10.8"), QStringLiteral("T")};
    CartonContext carton;
    carton.number = 7;
    carton.row = &row;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FieldTemplate t(QString::fromUtf8(c.text));
        EXPECT_EQ(t.problems(c.fields), c.problems);
        // Named, the text is drawn with what it cannot fill in braces; what
        // prints is still refused.
        FieldTemplate named(QString::fromUtf8(c.text));
        // In Named mode bind succeeds when all that fails is an unfilled field, and such a field
        // is drawn as "{name}". A parse error still makes bind fail, so the "{PO" case gets no
        // preview.
        EXPECT_EQ(named.bind(c.fields, lk::UnfilledFields::Named).isEmpty(), named.isValid());
        if (named.isValid()) {
            EXPECT_EQ(named.expand(carton), QString::fromUtf8(c.preview));
        }
        // A plain bind fails exactly when problems() found something.
        EXPECT_EQ(t.bind(c.fields).isEmpty(), c.problems.isEmpty());
    }
}

// When a barcode SSCC is set, it wins over a column of the same name; without it, the column's
// cell is used.
TEST(FieldTemplate, SsccFromTheBarcodeWinsOverAColumnOfThatName) {
    const QStringList columns = {QStringLiteral("SSCC")};
    const QStringList row = {QStringLiteral("from-the-list")};
    CartonContext c = carton7();
    c.row = &row;
    FieldTemplate t(QStringLiteral("{SSCC}"));
    ASSERT_EQ(t.bind({true, columns, true}), QString());
    EXPECT_EQ(t.expand(c), QStringLiteral("069012340000000078"));
    ASSERT_EQ(t.bind({true, columns, false}), QString());
    EXPECT_EQ(t.expand(c), QStringLiteral("from-the-list"));
}

// Columns are resolved to positions at bind time, so binding again against a reordered list maps
// PO to index 2 and 毛重 to index 0.
TEST(FieldTemplate, BindingAgainResolvesColumnsOfTheNewList) {
    FieldTemplate t(QStringLiteral("{PO}/{毛重}"));
    ASSERT_EQ(t.bind(packingListFields()), QString());
    EXPECT_EQ(t.expand(carton7()), QStringLiteral("PO-1/10.8"));

    // Another list with the columns in another order.
    const QStringList columns = {QStringLiteral("毛重"), QStringLiteral("颜色"), QStringLiteral("PO")};
    const QStringList row = {QStringLiteral("8.3"), QStringLiteral("米色"), QStringLiteral("PO-2")};
    ASSERT_EQ(t.bind({true, columns, false}), QString());
    CartonContext c = carton7();
    c.row = &row;
    EXPECT_EQ(t.expand(c), QStringLiteral("PO-2/8.3"));

    // A list without the column refuses, and a list with it accepts again.
    EXPECT_FALSE(t.bind({true, {QStringLiteral("PO")}, false}).isEmpty());
    EXPECT_EQ(t.bind(packingListFields()), QString());
    EXPECT_TRUE(t.isValid());
}

// usualColumn returns the index of the column that a usual name maps to, or -1. An exact heading
// wins over a spelling match: "GW" finds index 7 rather than "G.W.(KGS)" at 4, and "ORDER" finds 8
// while "PO" finds 0.
TEST(FieldTemplate, AUsualNameFindsTheListsOwnSpellingOfIt) {
    // The list's columns as export offices head them; the exact name first.
    const QStringList columns = {
        QStringLiteral("P/O NO."),  QStringLiteral("Style #"), QStringLiteral("COLOUR"),   QStringLiteral("QTY (PCS)"),
        QStringLiteral("G.W.(KGS)"), QStringLiteral("净重(KG)"), QStringLiteral("MEAS.(CM)"), QStringLiteral("GW"),
        QStringLiteral("ORDER"),
    };
    struct Case { const char* field; qsizetype column; };
    const Case cases[] = {
        {"PO", 0},      {"po", 0},      {"订单号", 0},   {"ORDER", 8},    {"STYLE", 1},  {"款号", 1},
        {"COLOR", 2},   {"颜色", 2},    {"PCS", 3},      {"数量", 3},     {"G.W.", 4},   {"毛重", 4},
        {"GW", 7},      {"N.W.", 5},    {"NET WEIGHT", 5}, {"MEAS.", 6},  {"尺寸", 6},
        // Names that are not usual ones, and usual ones the list lacks.
        {"品名", -1},   {"CTN NO.", -1}, {"PO-1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::usualColumn(QString::fromUtf8(c.field), columns), c.column) << c.field;

    FieldTemplate t(QStringLiteral("PO {PO} {款号} {G.W.}KG"));
    ASSERT_EQ(t.bind({true, columns, false}), QString());
    // The cells sit at the indexes usualColumn chose (PO at 0, style at 1, G.W. at 4); the row
    // ends at 4, and the empty cells at 2 and 3 are never read.
    const QStringList row = {QStringLiteral("4500123"), QStringLiteral("J-88"), {}, {}, QStringLiteral("10.5")};
    CartonContext c;
    c.row = &row;
    EXPECT_EQ(t.expand(c), QStringLiteral("PO 4500123 J-88 10.5KG"));
}

// A cell past the row's end, or no row at all, expands to nothing rather than failing, giving
// "[]".
TEST(FieldTemplate, MissingCellsExpandToNothing) {
    FieldTemplate t(QStringLiteral("[{品名}]"));
    ASSERT_EQ(t.bind(packingListFields()), QString());
    const QStringList shortRow = {QStringLiteral("PO-1")};
    CartonContext c = carton7();
    c.row = &shortRow;
    EXPECT_EQ(t.expand(c), QStringLiteral("[]"));
    c.row = nullptr;
    EXPECT_EQ(t.expand(c), QStringLiteral("[]"));
}

// fieldNames lists each field once in first-seen order; an escaped "{{x}}" is not a field, so
// "{{n}}" alone has no fields.
TEST(FieldTemplate, NamesItsFieldsOnceInOrder) {
    const FieldTemplate t(QStringLiteral("{PO} {n} {PO} {{x}} {毛重}"));
    EXPECT_EQ(t.fieldNames(), (QStringList{QStringLiteral("PO"), QStringLiteral("n"), QStringLiteral("毛重")}));
    EXPECT_TRUE(t.hasFields());
    EXPECT_FALSE(FieldTemplate(QStringLiteral("{{n}}")).hasFields());
}

// \r\n, \n and \r each end a line and empty lines are kept; an empty value still gives one empty
// line.
TEST(FieldTemplate, SplitsValuesIntoLines) {
    EXPECT_EQ(FieldTemplate::lines(QStringLiteral("a\r\nb\nc\rd")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(FieldTemplate::lines(QStringLiteral("a\n\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(FieldTemplate::lines(QString()), QStringList{QString()});
}

// The total length is summed so that every expanded result is used. The template mixes carton
// fields and list columns across three lines.
TEST(FieldTemplate, ExpandsAHundredThousandCartonsQuickly) {
    FieldTemplate t(QStringLiteral("C/NO. {n}/{N}\nPO {PO}  G.W. {毛重}KG\n{品名}"));
    ASSERT_EQ(t.bind(packingListFields()), QString());
    CartonContext c = carton7();
    qsizetype length = 0;
    QElapsedTimer timer;
    timer.start();
    for (int n = 1; n <= 100000; ++n) {
        c.number = n;
        length += t.expand(c).size();
    }
    EXPECT_GT(length, 0);
    // A few tens of milliseconds normally; generous for sanitizer builds.
    EXPECT_LT(timer.elapsed(), 3000);
}

}  // namespace
