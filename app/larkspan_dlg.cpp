#include "larkspan_dlg.h"

#include "about_dlg.h"
#include "label_content_dlg.h"
#include "print_log_dlg.h"
#include "decimal_text.h"
#include "dialogs.h"
#include "preview_area.h"
#include "settings.h"
#include "user_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>

#include <cmath>

using lk::MessageBinding;
namespace msg = lk::msg;
using lk::notify::kClicked;
using lk::notify::kSelectionChanged;

QString productTitle() { return QStringLiteral("Velmora唛头打印助手 V8.3   <一键打印，箱号自动增加>"); }

namespace {

using D = CLarkspanDlg;

const MessageBinding<D> kMessageMap[] = {
    {msg::kSystemCommand, 0, 0, &D::OnSysCommand},
    {msg::kPaint, 0, 0, &D::OnPaint},
    {msg::kQueryDragIcon, 0, 0, &D::OnQueryDragIcon},
    {msg::kCommand, ctl::kImportFile, kClicked, &D::OnBnClickedImportFile},
    {msg::kTimer, 0, 0, &D::OnTimer},
    {msg::kCommand, ctl::kFontColor, kClicked, &D::OnBnClickedFontColor},
    {msg::kCommand, ctl::kPreview, kClicked, &D::OnBnClickedPreview},
    {msg::kCommand, ctl::kNextPage, kClicked, &D::OnBnClickedNextPage},
    {WM_IMPORT_DONE, 0, 0, &D::OnImportDone},
    {msg::kLeftButtonDown, 0, 0, &D::OnLButtonDown},
    {msg::kLeftButtonUp, 0, 0, &D::OnLButtonUp},
    {msg::kMouseMove, 0, 0, &D::OnMouseMove},
    {msg::kCommand, ctl::kFontFace, kSelectionChanged, &D::OnCbnSelchangeFont},
    {msg::kCommand, ctl::kFontSize, kSelectionChanged, &D::OnCbnSelchangeFont},
    {msg::kCommand, ctl::kRangeFrom, kSelectionChanged, &D::OnCbnSelchangeRangeFrom},
    {msg::kCommand, ctl::kRangeTo, kSelectionChanged, &D::OnCbnSelchangeRangeTo},
    {msg::kCommand, ctl::kPreviousPage, kClicked, &D::OnBnClickedPreviousPage},
    {msg::kCommand, ctl::kPrint, kClicked, &D::OnBnClickedPrint},
    {msg::kCommand, ctl::kSheetPreview, kClicked, &D::OnBnClickedSheetPreview},
    {msg::kCommand, ctl::kDirection, kSelectionChanged, &D::OnCbnSelchangeDirection},
    {WM_PRINT_DONE, 0, 0, &D::OnPrintDone},
    {WM_PRINT_PROGRESS, 0, 0, &D::OnPrintProgress},
    {WM_PACKING_LIST_DONE, 0, 0, &D::OnPackingListDone},
    {msg::kCommand, ctl::kCancelPrint, kClicked, &D::OnBnClickedCancelPrint},
    {msg::kEraseBackground, 0, 0, &D::OnEraseBkgnd},
    {msg::kCommand, ctl::kAbout, kClicked, &D::OnBnClickedAbout},
    {msg::kCommand, lk::kIdCancel, kClicked, &D::OnBnClickedCancel},
    {msg::kCommand, lk::kIdOk, kClicked, &D::OnOK},
    {msg::kCommand, ctl::kWebSite, kClicked, &D::OnBnClickedWebSite},
    {msg::kCommand, ctl::kMoreSettings, kClicked, &D::OnBnClickedMoreSettings},
    {msg::kCommand, ctl::kLabelContent, kClicked, &D::OnBnClickedLabelContent},
    {msg::kCommand, ctl::kPrintLog, kClicked, &D::OnBnClickedPrintLog},
    {msg::kCommand, ctl::kNewBlankMark, kClicked, &D::OnBnClickedNewBlankMark},
    {msg::kKeyDown, 0, 0, &D::OnKeyDown},
};

}  // namespace

CLarkspanDlg::CLarkspanDlg() : lk::DialogWindow(res::mainDialog()), m_hIcon(QIcon(QStringLiteral(":/res/icon.png"))) {}

CLarkspanDlg::~CLarkspanDlg() {
    // 标签内容 goes first: it watches the window's button.
    delete m_contentDlg;
    delete m_printLogDlg;
}

bool CLarkspanDlg::routeMessage(lk::WindowMessage& m) {
    const bool routed = lk::routeMessage<D>(*this, kMessageMap, m);
    // A command or a worker's outcome may change what 打印 prints (the
    // range, labels per sheet, 更多设置, a design, a packing list); mouse
    // moves, paints and a print's progress do not, and are not slowed.
    if (m.id == msg::kCommand || m.id == WM_IMPORT_DONE || m.id == WM_PRINT_DONE || m.id == WM_PACKING_LIST_DONE)
        UpdatePrintStatus();
    return routed;
}

void CLarkspanDlg::DoDataExchange() {
    m_comboFont = comboBox(ctl::kFontFace);
    m_comboSize = comboBox(ctl::kFontSize);
    m_comboFrom = comboBox(ctl::kRangeFrom);
    m_comboTo = comboBox(ctl::kRangeTo);
}

bool CLarkspanDlg::onInitDialog() {
    DoDataExchange();

    const QString about = QString::fromUtf8(res::aboutMenuText());
    if (!about.isEmpty()) {
        appendMenuSeparator();
        appendMenuItem(kIdmAboutBox, about);
    }
    setIcons(m_hIcon, m_hIcon);

    m_previewWidth = kPreviewWidth;
    m_previewHeight = kPreviewHeight;
    // The mark at start: the design area and the sample number alone, black,
    // upright, in the face the list selects, with its top-left corner in the
    // middle of the label.
    m_mark = Mark{};
    m_blankLabel = false;
    NumberElement number;
    number.fontColor = 0;
    number.textDirection = 0;
    FillSettingsLists();
    m_previewNumber = 1;
    setChecked(ctl::kOnePerSheet, true);
    enableControl(ctl::kNextPage, false);
    enableControl(ctl::kPreviousPage, false);

    number.fontFace = controlText(ctl::kFontFace);
    // The size the first measurement uses is the list's seventh entry; the
    // first paint then reads the selected "50".
    number.size = decimalToInt(listEntry(ctl::kFontSize, 6));
    number.xRatio = static_cast<double>(static_cast<int>(m_previewWidth * 0.5)) / m_previewWidth;
    number.yRatio = static_cast<double>(static_cast<int>(m_previewHeight * 0.5)) / m_previewHeight;
    m_mark.elements = {number};
    m_selectedElement = 0;
    m_numberText = QStringLiteral("1");
    MeasureNumberText(number.fontFace, m_numberText, number.size);

    setWindowTitle(productTitle());
    // Mark files: Ctrl+S saves the shown mark, Ctrl+O opens one, Ctrl+N
    // starts a new one on a blank label.
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] { SaveMarkInPlace(); });
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, [this] { OpenMark(); });
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this, [this] { OnBnClickedNewBlankMark(); });
    RestoreSettings();
    // The carton field says what it takes.
    if (auto* jump = qobject_cast<QLineEdit*>(control(ctl::kJumpToCarton))) {
        jump->setPlaceholderText(QStringLiteral("箱号"));
        jump->setToolTip(QStringLiteral("输入箱号后按回车，预览显示该箱的标签"));
    }
    UpdatePrintStatus();
    // The start state, remembered settings and all, is the unchanged mark.
    TakeUnmodifiedState();
    return true;
}

void CLarkspanDlg::OnSysCommand(unsigned command, std::intptr_t param) {
    if ((command & 0xFFF0) == kIdmAboutBox) {
        CAboutDlg about(this);
        about.runModal();
        return;
    }
    lk::WindowMessage m;
    m.id = msg::kSystemCommand;
    m.wParam = command;
    m.lParam = param;
    defaultMessage(m);
}

// Escape, the close button, Alt+F4 and the window menu's Close.
void CLarkspanDlg::OnBnClickedCancel() { ConfirmExit(); }

// The default command: Enter while the focus is not on a push button (a list,
// a radio button). It asks the same question, so a stray Enter loses nothing.
// In preview mode's carton field Enter shows the carton typed there.
void CLarkspanDlg::OnOK() {
    if (const QWidget* jump = control(ctl::kJumpToCarton); jump && jump->isVisible() && focusWidget() == jump) {
        JumpToCarton();
        return;
    }
    ConfirmExit();
}

void CLarkspanDlg::ConfirmExit() {
    // Unsaved changes: the save question is the only one (保存 or 不保存
    // ends the program, 取消 stays).
    if (IsMarkModified()) {
        if (KeepChangesAsked()) EndProgram(lk::kIdCancel);
        return;
    }
    if (lk::showMessage(this, QStringLiteral("您确定要退出吗 ?"), lk::MessageButtons::YesNo) != lk::MessageAnswer::Yes)
        return;
    EndProgram(lk::kIdCancel);
}

void CLarkspanDlg::EndProgram(int result) {
    if (m_rememberSettings) SaveSettings();
    endDialog(result);
}
