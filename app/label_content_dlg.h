#pragma once
// "标签内容": the label's elements in drawing order (the last on top), and
// what adds them (texts, barcodes in the "条码" dialog, the number once it
// has been deleted, lines, boxes, diamonds, ellipses, pictures), orders them
// and deletes them; the selected element's line width, fill and text
// template; the packing list; the paper; new, opened and saved marks.
//
// It stays open beside the main window: a click in the preview selects in
// its list and a choice in its list selects in the preview. Every change
// goes to the main window at once, so the preview shows it as it is made.
// It can be used exactly while the window's 标签内容 button can (not in
// preview mode, nor while an import, a print or the reading of a packing
// list runs). A spreadsheet list is read on the main window's worker:
// meanwhile the dialog says so; the main window has it show the outcome. A
// refused list is said in a message box, which shows any message whole.
// The list's columns stand at the right: a click puts "{列名}" into the
// text being edited, and a field of the text that has no column is said in
// red under it. "订单号" is the mark's order, which a ledger SSCC belongs
// to: a template like a text's ("{PO}"), or empty for the packing list's
// stand-in.

#include "dialog_window.h"
#include "message_map.h"

class CLarkspanDlg;

// Control ids of the dialog.
namespace content {
constexpr int kElements = 1200;
constexpr int kAddText = 1201;
constexpr int kDelete = 1202;
constexpr int kTemplate = 1203;
constexpr int kPackingList = 1204;
constexpr int kChoosePackingList = 1205;
constexpr int kClearPackingList = 1206;
constexpr int kOpenMark = 1207;
constexpr int kSaveMark = 1208;
constexpr int kAddBarcode = 1209;
constexpr int kEditBarcode = 1210;
constexpr int kAddNumber = 1211;
constexpr int kAddLine = 1212;
constexpr int kAddBox = 1213;
constexpr int kAddDiamond = 1214;
constexpr int kAddEllipse = 1215;
constexpr int kAddPicture = 1216;
constexpr int kForward = 1217;
constexpr int kBackward = 1218;
constexpr int kLineWidth = 1219;
constexpr int kFill = 1220;
constexpr int kFillColor = 1221;
constexpr int kPaperText = 1222;
constexpr int kPaper = 1223;
constexpr int kNewBlankMark = 1224;
constexpr int kFieldProblems = 1225;
constexpr int kColumns = 1226;
constexpr int kColumnsEmpty = 1227;
constexpr int kOrder = 1228;
}  // namespace content

class CLabelContentDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    explicit CLabelContentDlg(CLarkspanDlg& window);
    ~CLabelContentDlg() override;

    void OnSelchangeElements();
    void OnBnClickedAddText();
    void OnBnClickedAddBarcode();
    void OnBnClickedEditBarcode();
    void OnBnClickedAddNumber();
    void OnBnClickedAddLine();
    void OnBnClickedAddBox();
    void OnBnClickedAddDiamond();
    void OnBnClickedAddEllipse();
    // A logo: PNG, JPEG or BMP, read by the platform's picture loading and
    // kept in the mark; refused with the reason when it cannot be.
    void OnBnClickedAddPicture();
    void OnBnClickedForward();
    void OnBnClickedBackward();
    void OnBnClickedDelete();
    void OnTemplateChanged();
    void OnOrderChanged();
    // A click (or Return) on one of the packing list's columns: "{列名}" at the cursor of
    // the selected text; with no text selected, a new text of that field.
    void OnColumnClicked(int row);
    void OnLineWidthChanged();
    void OnBnClickedFill();
    void OnBnClickedFillColor();
    void OnBnClickedChoosePackingList();
    void OnBnClickedClearPackingList();
    void OnBnClickedPaper();
    void OnBnClickedNewBlankMark();
    void OnBnClickedOpenMark();
    void OnBnClickedSaveMark();
    // 关闭, Escape and the close button: the dialog goes, the window stays.
    void OnBnClickedClose();

    // The list, the selection, the packing list and the paper as the window
    // has them now.
    void ShowElements();
    // The window's selection in the list, with the selected element's
    // properties.
    void ShowSelection();
    // A packing list is being read: said in its place, and the buttons that
    // would start other work are off until ShowElements.
    void ShowReadingList();

    // In red under the text: each field of the selected text that the
    // packing list (or the label) cannot fill, one line each; else the
    // first carton whose text will pass the label's edge
    // ("在箱号 11（GREY MELANGE）会超出标签边缘").
    void ShowFieldProblems();

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSelected();

    // The columns the list shows, in its order.
    QStringList columns_;
    bool columnsShown_ = false;

    CLarkspanDlg& window_;
};
