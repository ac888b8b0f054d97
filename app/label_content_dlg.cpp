#include "file_dialog_folder.h"
#include "label_content_dlg.h"

#include "barcode_dlg.h"
#include "dialogs.h"
#include "larkspan_dlg.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {
using C = CLabelContentDlg;
const lk::MessageBinding<C> kLabelContentMap[] = {
    {lk::msg::kCommand, content::kElements, lk::notify::kSelectionChanged, &C::OnSelchangeElements},
    {lk::msg::kCommand, content::kAddText, lk::notify::kClicked, &C::OnBnClickedAddText},
    {lk::msg::kCommand, content::kAddBarcode, lk::notify::kClicked, &C::OnBnClickedAddBarcode},
    {lk::msg::kCommand, content::kEditBarcode, lk::notify::kClicked, &C::OnBnClickedEditBarcode},
    {lk::msg::kCommand, content::kDelete, lk::notify::kClicked, &C::OnBnClickedDelete},
    {lk::msg::kCommand, content::kTemplate, lk::notify::kTextChanged, &C::OnTemplateChanged},
    {lk::msg::kCommand, content::kChoosePackingList, lk::notify::kClicked, &C::OnBnClickedChoosePackingList},
    {lk::msg::kCommand, content::kClearPackingList, lk::notify::kClicked, &C::OnBnClickedClearPackingList},
    {lk::msg::kCommand, content::kOpenMark, lk::notify::kClicked, &C::OnBnClickedOpenMark},
    {lk::msg::kCommand, content::kSaveMark, lk::notify::kClicked, &C::OnBnClickedSaveMark},
};

const QString kPackingListFilter = QStringLiteral("装箱单 (*.xlsx;*.xls;*.ods;*.et;*.csv)|*.xlsx;*.xls;*.ods;*.et;*.csv||");
}  // namespace

CLabelContentDlg::CLabelContentDlg(CLarkspanDlg& window)
    : lk::DialogWindow(res::labelContentDialog(), &window), window_(window) {
    window_.m_contentDlg = this;
}

CLabelContentDlg::~CLabelContentDlg() {
    if (window_.m_contentDlg == this) window_.m_contentDlg = nullptr;
}

bool CLabelContentDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<C>(*this, kLabelContentMap, m); }

bool CLabelContentDlg::onInitDialog() {
    // A long file name in the summary takes two lines.
    static_cast<QLabel*>(control(content::kPackingList))->setWordWrap(true);
    ShowElements();
    // A list still being read when the dialog opens.
    if (window_.m_work.running() == WorkOwner::Work::PackingList) ShowReadingList();
    return true;
}

void CLabelContentDlg::ShowElements() {
    clearList(content::kElements);
    for (const QString& name : window_.ElementNames()) addListEntry(content::kElements, name);
    setListSelection(content::kElements, window_.m_selectedElement);
    ShowSelected();
    setControlText(content::kPackingList, window_.PackingListStatus());
    const bool reading = window_.m_work.running() == WorkOwner::Work::PackingList;
    enableControl(content::kClearPackingList, window_.m_packingList != nullptr && !reading);
    for (int id : {content::kChoosePackingList, content::kOpenMark, content::kSaveMark}) enableControl(id, !reading);
}

void CLabelContentDlg::ShowReadingList() {
    setControlText(content::kPackingList, QStringLiteral("正在读取装箱单…"));
    for (int id : {content::kChoosePackingList, content::kClearPackingList, content::kOpenMark, content::kSaveMark})
        enableControl(id, false);
}

void CLabelContentDlg::ShowSelected() {
    const int selected = window_.m_selectedElement;
    const bool barcode = window_.IsBarcodeElement(selected);
    const bool text = selected > 0 && !barcode;
    setControlText(content::kTemplate, text ? window_.m_texts[static_cast<std::size_t>(selected - 1)].text : QString());
    enableControl(content::kTemplate, text);
    enableControl(content::kEditBarcode, barcode);
    enableControl(content::kDelete, selected > 0);
}

void CLabelContentDlg::OnSelchangeElements() {
    window_.SelectElement(listSelection(content::kElements));
    ShowSelected();
}

void CLabelContentDlg::OnBnClickedAddText() {
    window_.AddTextElement();
    ShowElements();
    control(content::kTemplate)->setFocus();
}

void CLabelContentDlg::OnBnClickedAddBarcode() {
    CBarcodeDlg edit(this, QSize(window_.m_previewWidth, window_.m_previewHeight));
    edit.m_barcode.xRatio = 0.1;
    edit.m_barcode.yRatio = 0.1;
    if (edit.runModal() != lk::kIdOk) return;
    window_.AddBarcodeElement(edit.m_barcode);
    ShowElements();
}

void CLabelContentDlg::OnBnClickedEditBarcode() {
    const int selected = window_.m_selectedElement;
    if (!window_.IsBarcodeElement(selected)) return;
    CBarcodeDlg edit(this, QSize(window_.m_previewWidth, window_.m_previewHeight));
    edit.m_barcode = window_.BarcodeAt(selected);
    if (edit.runModal() != lk::kIdOk) return;
    window_.SetBarcodeElement(selected, edit.m_barcode);
    setListEntry(content::kElements, selected, window_.ElementNames().at(selected));
}

void CLabelContentDlg::OnBnClickedDelete() {
    window_.DeleteElement(window_.m_selectedElement);
    ShowElements();
}

void CLabelContentDlg::OnTemplateChanged() {
    const int selected = window_.m_selectedElement;
    if (selected < 1 || window_.IsBarcodeElement(selected)) return;
    window_.SetTextTemplate(selected, controlText(content::kTemplate));
    setListEntry(content::kElements, selected, window_.ElementNames().at(selected));
}

void CLabelContentDlg::OnBnClickedChoosePackingList() {
    const std::optional<QString> path =
        lk::userDialogs().openFile(this, kPackingListFilter, lk::fileDialogFolder(window_.m_lastPackingListFolder));
    if (!path) return;
    window_.m_lastPackingListFolder = QFileInfo(*path).absolutePath();
    // A refused list keeps the one before; the refusal, naming the row, is
    // said in a message box. A spreadsheet is still being read here.
    window_.LoadPackingList(*path);
    if (window_.m_work.running() != WorkOwner::Work::PackingList) ShowElements();
}

void CLabelContentDlg::OnBnClickedClearPackingList() {
    window_.ClearPackingList();
    ShowElements();
}

void CLabelContentDlg::OnBnClickedOpenMark() {
    window_.OpenMark();
    if (window_.m_work.running() != WorkOwner::Work::PackingList) ShowElements();
}

void CLabelContentDlg::OnBnClickedSaveMark() { window_.SaveMark(); }
