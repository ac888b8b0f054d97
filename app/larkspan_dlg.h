#pragma once
// The main window: the preview area on the left, the settings on the right.
// Its handlers live with the part of the window they belong to: set-up,
// exit, the settings, the import command and the busy notice here, drawing
// and dragging in preview/, the print command in print/. What a label is and
// how it is drawn belongs to the label core (label/), which knows nothing of
// the window.

#include "carton_number.h"
#include "color_ref.h"
#include "dialog_window.h"
#include "geometry.h"
#include "message_map.h"
#include "picture.h"
#include "work_owner.h"

#include <QIcon>
#include <QString>

class QComboBox;

// Control ids of the main window.
namespace ctl {
constexpr int kImportFile = 1000;
constexpr int kFontColor = 1001;
constexpr int kPreview = 1002;
constexpr int kNextPage = 1003;
constexpr int kFontFace = 1004;
constexpr int kFontSize = 1005;
constexpr int kRangeFrom = 1006;
constexpr int kRangeTo = 1014;
constexpr int kPreviousPage = 1015;
constexpr int kOnePerSheet = 1016;
constexpr int kTwoPerSheet = 1017;
constexpr int kPrint = 1018;
constexpr int kDirection = 1020;
constexpr int kAbout = 1023;
constexpr int kWebSite = 1024;
constexpr int kConverter = 1026;
constexpr int kMoreSettings = 1027;
// Below the preview buttons, shown in preview mode only: where the number
// shown stands in the range.
constexpr int kPreviewPosition = 1028;
}  // namespace ctl

// Command id of the About entry of the window menu.
constexpr unsigned kIdmAboutBox = 0x0010;
// Messages the workers post when they are done.
constexpr unsigned WM_IMPORT_DONE = lk::msg::kUser + 15;
constexpr unsigned WM_PRINT_DONE = lk::msg::kUser + 17;

// The window title by which a second start finds the running window.
QString productTitle();

class CLarkspanDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    CLarkspanDlg();
    ~CLarkspanDlg() override;

    void DoDataExchange();

    // Set-up and window (app/).
    void OnSysCommand(unsigned command, std::intptr_t param);
    QIcon OnQueryDragIcon() const { return m_hIcon; }
    void OnBnClickedCancel();
    void OnOK();
    // Ends the program's window with the result: the settings are saved
    // first when the user asked for them to be remembered. Every way the
    // program ends on the user's word comes through here.
    void EndProgram(int result);
    bool OnEraseBkgnd(QPainter& surface);
    void OnBnClickedAbout();
    void OnBnClickedWebSite();

    // Settings controls (app/).
    void OnBnClickedFontColor();
    void OnCbnSelchangeFont();
    void OnCbnSelchangeRangeFrom();
    void OnCbnSelchangeRangeTo();
    void OnCbnSelchangeDirection();
    void AddFontFaceProc(const QString& face);
    void OnBnClickedMoreSettings();

    // Remembered settings (app/).
    // Restores what the last run saved, when it was asked to remember.
    void RestoreSettings();
    // Saves the current settings; on failure the user is told, and false.
    bool SaveSettings();

    // Preview and placement (preview/).
    void OnPaint();
    void OnLButtonDown(unsigned flags, QPoint point);
    void OnMouseMove(unsigned flags, QPoint point);
    void OnLButtonUp(unsigned flags, QPoint point);
    void OnBnClickedPreview();
    void OnBnClickedNextPage();
    void OnBnClickedPreviousPage();
    // Shows where m_previewNumber stands in the range ("第 3 / 20 个").
    void ShowPreviewPosition();
    int MeasureNumberText(const QString& face, const QString& text, int size);
    // The number rectangle with its top-left corner at (left, top), as large
    // as the measured text in the chosen direction (turned, it runs downwards).
    lk::Rect NumberRectAt(int left, int top) const;
    // The same rectangle held inside the preview area, as a drag holds it:
    // a side that would reach past the area's edge is moved onto it.
    lk::Rect NumberRectInPreview(int left, int top) const;
    // The carton number's text as the window shows it: the number in the
    // current format, with the last number of the range for a total.
    QString NumberTextFor(int number) const;
    // The text of the range's first number, the one the preview shows.
    QString FirstNumberText() const;
    void DrawNumberPreview(lk::Rect rect);
    void DrawColorSwatch(lk::ColorRef color);

    // Import (app/import_command.cpp); the outcome comes with the message.
    void OnBnClickedImportFile();
    long OnImportDone(const lk::WindowMessage& m);

    // Printing (print/) and the busy notice (app/busy_notice.cpp).
    void OnBnClickedPrint();
    void OnTimer(unsigned timerId);
    long OnPrintDone(const lk::WindowMessage& m);

    // Fields, in declaration order.
    QIcon m_hIcon;
    lk::Picture m_image;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_busyPhase = 0;
    QComboBox* m_comboFont = nullptr;
    QString m_lastFontFace;
    lk::Rect m_numberRect;
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    QComboBox* m_comboSize = nullptr;
    bool m_dragging = false;
    lk::Extent m_numberExtent;
    QComboBox* m_comboFrom = nullptr;
    QComboBox* m_comboTo = nullptr;
    int m_previewNumber = 0;
    // Set in "更多设置": how the number is written, the calibration of the
    // printed sheets, and whether the settings are remembered.
    CartonNumberFormat m_numberFormat;
    double m_offsetXmm = 0;
    double m_offsetYmm = 0;
    bool m_rememberSettings = false;
    // The import or print that runs, if any: one at a time.
    WorkOwner m_work{*this};
    // The folders of the last imported design and the last PDF file saved
    // (empty before the first), where the next dialogs open.
    QString m_lastImportFolder;
    QString m_lastPdfFolder;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    void FillSettingsLists();
    // The exit question; after Yes the program ends. Every way out of the
    // window through a command goes here.
    void ConfirmExit();
};
