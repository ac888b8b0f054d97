#include "label_element.h"

#include "barcode_symbol.h"
#include "untrusted_text.h"

QString elementKindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Number: return QStringLiteral("箱号");
        case ElementKind::Text: return QStringLiteral("文字");
        case ElementKind::Barcode: return QStringLiteral("条码");
        case ElementKind::Line: return QStringLiteral("直线");
        case ElementKind::Box: return QStringLiteral("方框");
        case ElementKind::Ellipse: return QStringLiteral("椭圆");
        case ElementKind::Picture: return QStringLiteral("图片");
    }
    return QString();
}

int countOf(const std::vector<LabelElement>& elements, ElementKind kind) {
    int n = 0;
    for (const LabelElement& e : elements) n += elementKind(e) == kind ? 1 : 0;
    return n;
}

QString elementName(const std::vector<LabelElement>& elements, std::size_t index) {
    const ElementKind kind = elementKind(elements[index]);
    int ordinal = 0;
    for (std::size_t i = 0; i <= index; ++i) ordinal += elementKind(elements[i]) == kind ? 1 : 0;
    // Built by joining, never by QString::arg: a text's own "%1" stays as it is.
    QString name = QStringLiteral("第 ") + QString::number(ordinal) + QStringLiteral(" 个") + elementKindName(kind);
    if (const TextElement* t = std::get_if<TextElement>(&elements[index])) {
        QString text = t->text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        name += QStringLiteral("（“") + lk::shownText(text) + QStringLiteral("”）");
    } else if (const BarcodeElement* b = std::get_if<BarcodeElement>(&elements[index])) {
        name += QStringLiteral("（") + barcodeSymbologyName(b->symbology) + QStringLiteral("）");
    }
    return name;
}
