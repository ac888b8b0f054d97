#pragma once
// "标签内容": the label's elements (箱号 first, then the texts with their
// templates, then the barcodes), the selected text's template, adding and
// editing barcodes (in the "条码" dialog), the packing list, and opening and
// saving mark files. Every change goes to the main window at once, so
// the preview behind the dialog shows it as it is made. A spreadsheet list
// is read on the main window's worker: meanwhile the dialog says so and
// offers nothing that would start other work; the main window has it show
// the outcome. A refused list is said in a message box, which shows any
// message whole.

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
    void OnBnClickedDelete();
    void OnTemplateChanged();
    void OnBnClickedChoosePackingList();
    void OnBnClickedClearPackingList();
    void OnBnClickedOpenMark();
    void OnBnClickedSaveMark();

    // The list, the template and the packing list as the window has them now.
    void ShowElements();
    // A packing list is being read: said in its place, and the buttons that
    // would start other work are off until ShowElements.
    void ShowReadingList();

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    void ShowSelected();

    CLarkspanDlg& window_;
};
