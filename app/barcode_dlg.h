#pragma once
// "条码": a barcode element's kind, data template, the SSCC's extension digit
// and company prefix (for GS1-128), its box in preview pixels and the text
// under a linear code, and the packing list's columns to put into the data
// with a click. The caller fills in m_barcode, runs the dialog
// modally and takes m_barcode back after OK; its place is left as it was.

#include "barcode_element.h"
#include "dialog_window.h"
#include "message_map.h"

#include <QSize>
#include <QStringList>

// Control ids of the dialog.
namespace barcode {
constexpr int kKind = 1300;
constexpr int kData = 1301;
constexpr int kExtension = 1302;
constexpr int kPrefix = 1303;
constexpr int kWidth = 1304;
constexpr int kHeight = 1305;
constexpr int kText = 1306;
constexpr int kColumns = 1307;
constexpr int kColumnsEmpty = 1308;
}  // namespace barcode

// The kind as the dialog's list and the element list name it.
QString barcodeKindName(BarcodeSymbology symbology);

class CBarcodeDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    // `label`: the preview's size, in whose pixels the box is given.
    CBarcodeDlg(QWidget* owner, QSize label);

    // A new barcode (empty data) shows the kind's proposed data and box.
    // Choosing another kind proposes its data and box in place of the
    // last kind's proposals; what the user typed stays.
    void OnKindChanged();
    // OK: refuses empty data, a template that cannot be read, and for
    // GS1-128 an extension digit or company prefix that makes no SSCC,
    // naming the field and keeping the dialog open.
    void OnOK();

    BarcodeElement m_barcode;
    // The packing list's columns, listed at the right: a click puts
    // "{列名}" into the data at its cursor. Empty: no list.
    QStringList m_columns;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    BarcodeSymbology ShownKind() const;
    void EnableKindFields();
    // Puts the focus on a field with its text selected, after a refusal.
    void FocusField(int id);

    QSize label_;
    BarcodeSymbology shownKind_ = BarcodeSymbology::Code128;
};
