/*
 * The barcode element dialog: onInitDialog fills the kind list, SSCC fields, data and box from
 * m_barcode (or from the kind's proposal when the data is empty), OnKindChanged swaps proposals as
 * the kind changes, and OnOK checks the input and writes m_barcode back. shownKind_ holds the kind
 * whose proposals are on screen, so a kind change can tell an untouched proposal from the user's
 * own input. The box is shown in preview pixels but stored as ratios of label_, the preview's
 * size. A click on a packing list column puts "{column}" into the data field.
 */
#include "barcode_dlg.h"

#include "barcode_symbol.h"
#include "column_fields.h"
#include "dialogs.h"
#include "field_template.h"
#include "sscc.h"
#include "user_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
using B = CBarcodeDlg;
// Selection changes in the kind list go to OnKindChanged, and the OK button goes to OnOK.
const lk::MessageBinding<B> kBarcodeMap[] = {
    {lk::msg::kCommand, barcode::kKind, lk::notify::kSelectionChanged, &B::OnKindChanged},
    {lk::msg::kCommand, lk::kIdOk, lk::notify::kClicked, &B::OnOK},
};

// The kinds in the order of the dialog's list.
constexpr BarcodeSymbology kKinds[] = {BarcodeSymbology::Code128, BarcodeSymbology::Gs1_128, BarcodeSymbology::Qr,
                                       BarcodeSymbology::DataMatrix};

// What a new barcode of a kind starts with: its data and its box in preview pixels.
struct Proposal {
    const char* data;
    int width;
    int height;
};
Proposal proposal(BarcodeSymbology kind) {
    switch (kind) {
        case BarcodeSymbology::Code128: return {"{n}", 200, 80};
        case BarcodeSymbology::Gs1_128: return {"(00){SSCC}", 300, 90};
        case BarcodeSymbology::Qr: return {"{n}", 120, 120};
        case BarcodeSymbology::DataMatrix: return {"{n}", 100, 100};
    }
    // Reached only by a value outside the four listed kinds.
    return {"{n}", 200, 80};
}

// Only these two kinds enable the text-under-the-code check box.
bool isLinear(BarcodeSymbology kind) { return kind == BarcodeSymbology::Code128 || kind == BarcodeSymbology::Gs1_128; }

}  // namespace

QString barcodeKindName(BarcodeSymbology symbology) {
    // The window offers GS1-128 for the SSCC; the label core names the rest.
    return symbology == BarcodeSymbology::Gs1_128 ? QStringLiteral("GS1-128（SSCC）") : barcodeSymbologyName(symbology);
}

CBarcodeDlg::CBarcodeDlg(QWidget* owner, QSize label)
    : lk::DialogWindow(res::barcodeDialog(), owner), label_(label) {}

bool CBarcodeDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<B>(*this, kBarcodeMap, m); }

bool CBarcodeDlg::onInitDialog() {
    // The list is filled in kKinds order, so the selected index is the kind's position in kKinds;
    // for example, Qr selects entry 2.
    for (BarcodeSymbology kind : kKinds) addListEntry(barcode::kKind, barcodeKindName(kind));
    shownKind_ = m_barcode.symbology;
    setListSelection(barcode::kKind, static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), shownKind_) -
                                                      std::begin(kKinds)));
    // A barcode with no SSCC shows the fields of a default definition.
    const lk::SsccDefinition sscc = m_barcode.sscc.value_or(lk::SsccDefinition{});
    setControlText(barcode::kExtension, QString::number(sscc.extension));
    setControlText(barcode::kPrefix, sscc.prefix);
    setChecked(barcode::kText, m_barcode.humanReadable);
    if (m_barcode.data.isEmpty()) {
        const Proposal p = proposal(shownKind_);
        setControlText(barcode::kData, QString::fromUtf8(p.data));
        setControlValue(barcode::kWidth, p.width);
        setControlValue(barcode::kHeight, p.height);
    } else {
        setControlText(barcode::kData, m_barcode.data);
        // The ratios are turned back into preview pixels and rounded; for example, 0.5 on a label
        // 400 pixels wide shows 200.
        setControlValue(barcode::kWidth, std::lround(m_barcode.widthRatio * label_.width()));
        setControlValue(barcode::kHeight, std::lround(m_barcode.heightRatio * label_.height()));
    }
    EnableKindFields();
    showTemplateColumns(*this, barcode::kColumns, barcode::kColumnsEmpty, m_columns);
    // The selection is cleared on every choice, so choosing the same column again inserts it
    // again; an out-of-range row inserts nothing.
    onColumnChosen(static_cast<QListWidget*>(control(barcode::kColumns)), [this](int row) {
        setListSelection(barcode::kColumns, -1);
        if (row >= 0 && row < m_columns.size()) insertColumnField(control(barcode::kData), m_columns[row]);
    });
    // The data is selected so that typing replaces the proposal.
    control(barcode::kData)->setFocus();
    static_cast<QLineEdit*>(control(barcode::kData))->selectAll();
    return true;
}

BarcodeSymbology CBarcodeDlg::ShownKind() const {
    const int i = listSelection(barcode::kKind);
    // With no selection (-1) or an index past the list, the kind is Code128.
    return i >= 0 && i < static_cast<int>(std::size(kKinds)) ? kKinds[i] : BarcodeSymbology::Code128;
}

void CBarcodeDlg::EnableKindFields() {
    const BarcodeSymbology kind = ShownKind();
    enableControl(barcode::kExtension, kind == BarcodeSymbology::Gs1_128);
    enableControl(barcode::kPrefix, kind == BarcodeSymbology::Gs1_128);
    enableControl(barcode::kText, isLinear(kind));
}

void CBarcodeDlg::OnKindChanged() {
    const BarcodeSymbology kind = ShownKind();
    // The previous proposal must come from shownKind_ before it is overwritten two lines down.
    const Proposal before = proposal(shownKind_);
    const Proposal now = proposal(kind);
    shownKind_ = kind;
    const QString data = controlText(barcode::kData);
    // Data is replaced only when it is empty or still the old proposal; for example, "{n}" becomes
    // "(00){SSCC}" on a switch to GS1-128, while typed data stays.
    if (data.isEmpty() || data == QString::fromUtf8(before.data)) setControlText(barcode::kData, QString::fromUtf8(now.data));
    // The box is replaced only when both sides still match the old proposal; for example, 200 by
    // 80 becomes 300 by 90.
    if (controlValue(barcode::kWidth) == before.width && controlValue(barcode::kHeight) == before.height) {
        setControlValue(barcode::kWidth, now.width);
        setControlValue(barcode::kHeight, now.height);
    }
    EnableKindFields();
}

void CBarcodeDlg::FocusField(int id) {
    control(id)->setFocus();
    static_cast<QLineEdit*>(control(id))->selectAll();
}

void CBarcodeDlg::OnOK() {
    const BarcodeSymbology kind = ShownKind();
    const QString data = controlText(barcode::kData);
    if (data.trimmed().isEmpty()) {
        lk::showMessage(this, QStringLiteral("请输入条码内容。"));
        FocusField(barcode::kData);
        return;
    }
    // The template is parsed to reject unreadable data before anything is stored.
    if (const lk::FieldTemplate t(data); !t.isValid()) {
        lk::showMessage(this, QStringLiteral("条码内容无法读取：%1").arg(t.error()));
        FocusField(barcode::kData);
        return;
    }
    // GS1 data that names no {SSCC}, with no prefix given ("(02){GTIN}" of
    // a mark file), needs no SSCC.
    std::optional<lk::SsccDefinition> sscc;
    const bool needsSscc = lk::FieldTemplate(data).fieldNames().contains(QStringLiteral("SSCC")) ||
                           !controlText(barcode::kPrefix).isEmpty();
    if (kind == BarcodeSymbology::Gs1_128 && needsSscc) {
        const QString extension = controlText(barcode::kExtension);
        lk::SsccDefinition d;
        // Only a single digit 0 to 9 gives its value; anything else, such as "12" or an empty
        // field, becomes -1.
        d.extension = extension.size() == 1 && extension[0] >= u'0' && extension[0] <= u'9' ? extension.toInt() : -1;
        d.prefix = controlText(barcode::kPrefix);
        const lk::SsccError error = lk::checkSsccDefinition(d);
        if (error != lk::SsccError::None) {
            lk::showMessage(this, lk::ssccErrorText(error, d) + QStringLiteral("。"));
            // An out-of-range extension puts the focus back on the extension field; any other SSCC
            // error puts it on the prefix field.
            FocusField(error == lk::SsccError::ExtensionOutOfRange ? barcode::kExtension : barcode::kPrefix);
            return;
        }
        // For any other kind, or GS1 data with no {SSCC} and no prefix, sscc stays empty and
        // clears the element's stored definition.
        sscc = d;
    }
    m_barcode.symbology = kind;
    m_barcode.data = data;
    m_barcode.sscc = sscc;
    m_barcode.widthRatio = controlValue(barcode::kWidth) / label_.width();
    m_barcode.heightRatio = controlValue(barcode::kHeight) / label_.height();
    // Text under the code is kept only for linear kinds, even if the box was checked before it was
    // disabled.
    m_barcode.humanReadable = isLinear(kind) && isChecked(barcode::kText);
    endDialog(lk::kIdOk);
}
