#pragma once
// The main window: the preview area on the left, the settings on the right.
// Its handlers live with the part of the window they belong to: set-up,
// exit, the settings, the import command and the busy notice here, drawing
// and dragging in preview/, the print command in print/. What a label is and
// how it is drawn belongs to the label core (label/), which knows nothing of
// the window.

#include "busy_notice.h"
#include "carton_list.h"
#include "carton_number.h"
#include "color_ref.h"
#include "dialog_window.h"
#include "geometry.h"
#include "mark.h"
#include "message_map.h"
#include "packing_list.h"
#include "picture.h"
#include "barcode_element.h"
#include "print_job_record.h"
#include "text_element.h"
#include "work_owner.h"

#include <QIcon>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class CLabelContentDlg;
struct Mark;
struct PackingListOutcome;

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
constexpr int kLabelContent = 1028;
// Below the preview buttons, shown in preview mode only: where the number
// shown stands in the range.
constexpr int kPreviewPosition = 1029;
// Beside 打印: the run's sheets as they will print, in Qt's print preview.
constexpr int kSheetPreview = 1030;
// In the busy notice, shown while a print runs: ends the print.
constexpr int kCancelPrint = 1031;
}  // namespace ctl

// Command id of the About entry of the window menu.
constexpr unsigned kIdmAboutBox = 0x0010;
// Messages the workers post when they are done.
constexpr unsigned WM_IMPORT_DONE = lk::msg::kUser + 15;
constexpr unsigned WM_PRINT_DONE = lk::msg::kUser + 17;
// The print worker's progress: wParam sheets drawn, lParam the run's sheets.
constexpr unsigned WM_PRINT_PROGRESS = lk::msg::kUser + 18;
// The packing list's worker is done; a PackingListOutcome comes with it.
constexpr unsigned WM_PACKING_LIST_DONE = lk::msg::kUser + 19;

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

    // The label's elements (app/label_elements.cpp): the number is element 0,
    // the text elements follow from 1 on, then the barcode elements. The
    // face, size, colour and direction controls show and change the selected
    // text, else the number (a barcode has none of these).
    void OnBnClickedLabelContent();
    void SelectElement(int index);
    int AddTextElement();
    void SetTextTemplate(int index, const QString& text);
    void DeleteTextElement(int index);
    // The element index of the first barcode (one past the last text).
    int FirstBarcodeElement() const { return static_cast<int>(m_texts.size()) + 1; }
    bool IsBarcodeElement(int index) const;
    BarcodeElement& BarcodeAt(int index);
    const BarcodeElement& BarcodeAt(int index) const;
    // Adds a barcode, its box held inside the preview, and selects it.
    int AddBarcodeElement(const BarcodeElement& barcode);
    // Replaces a barcode's kind, data and box; a box grown past the preview's
    // edge is moved back inside.
    void SetBarcodeElement(int index, const BarcodeElement& barcode);
    // Deletes a text or a barcode.
    void DeleteElement(int index);
    // The elements as the 标签内容 list names them.
    QStringList ElementNames() const;
    // Reads a packing list and puts its cartons into the range lists; a
    // refused list is said in a message box and the list shown stays. A CSV
    // file is read at once: the message, or the empty string. A spreadsheet
    // is read on a worker under the busy notice (LibreOffice takes seconds):
    // the empty string, and the list (or the message) comes when it is done.
    QString LoadPackingList(const QString& path);
    // Reads the list of a file and hands the outcome to `then`: at once for a
    // CSV file, or from the worker's done message for a spreadsheet, when no
    // other work runs (false, and the user hears so, when some does: an
    // import started from the 标签内容 dialog by opening a mark).
    bool ReadPackingListThen(const QString& path, std::function<void(const PackingListOutcome&)> then);
    long OnPackingListDone(const lk::WindowMessage& m);
    void ClearPackingList();
    // The packing list's summary, or the words for none.
    QString PackingListStatus() const;
    // The mark the window shows: its number, texts and barcodes, format,
    // stock, range and packing list, without the design's bytes and without
    // a reprint list (the window keeps that as typed).
    Mark CurrentMark() const;
    // The job the window's settings make, assembled by the label core from
    // CurrentMark() and the reprint list as typed: what the print command
    // prints and what the preview draws its text elements from.
    PrintJobRecord LabelJob() const;
    // Labels per sheet: 1 or 2 as the radio buttons say, else the 4 or 8
    // chosen in 更多设置 (neither radio button is then checked).
    int LabelsPerSheet() const;
    void SetLabelsPerSheet(int labelsPerSheet);
    // The reprint list ("补打箱号") read over the run of `job` (its range, or
    // its packing list's cartons in the range): the cartons, or the message
    // naming the entry it refuses. Empty text: no reprint.
    lk::CartonListResult ReprintList(const PrintJobRecord& job) const;
    // The number's face and direction, also while a text element holds the controls.
    QString NumberFace() const;
    int NumberDirection() const;
    // The total the number and {N} write: the packing list's largest carton,
    // or the range's last number.
    int NumberTotal() const;
    // The carton the preview shows: preview mode's, else the range's first.
    int ShownCarton() const;
    // The text element's box in the preview at its place, for the carton shown.
    lk::Rect TextElementRect(int index) const;
    // A barcode element's box in the preview: its symbol is drawn inside it.
    lk::Rect BarcodeElementRect(int index) const;
    // Any element's box in the preview: the number's, a text's or a barcode's.
    lk::Rect ElementRect(int index) const;
    // The element under a point of the preview, barcodes over texts over the
    // number: -1 for none.
    int ElementAt(QPoint point) const;
    // A rectangle of its size moved to (left, top), held inside the preview
    // area as a dragged element is.
    lk::Rect ClampedToPreview(int left, int top, int width, int height) const;
    bool InPreviewMode() const;

    // Mark files (app/mark_command.cpp): Ctrl+S and Ctrl+O too.
    void SaveMark();
    void OpenMark();
    // Saves the current mark to `path`; false (and said) when it could not.
    bool SaveMarkFile(const QString& path);
    // Opens the mark file at `path`; a refused file leaves everything as it
    // was and is said. With a spreadsheet for its packing list the mark is
    // opened once the list has been read (true: the reading has started).
    bool OpenMarkFile(const QString& path);
    // Puts a mark that has been read, with its packing list, in place.
    bool ApplyMark(const QString& path, const Mark& mark, std::shared_ptr<const lk::PackingList> list);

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
    // Imports a design file as 导入文件 does after its dialog.
    void StartImport(const QString& path);
    long OnImportDone(const lk::WindowMessage& m);

    // Printing (print/) and the busy notice (app/busy_notice.cpp).
    void OnBnClickedPrint();
    // Makes `job` the window's job over itself, as the print command does,
    // and refuses it when it would print wrong labels or none: true (and the
    // user is told why) when refused. 打印 and 整页预览 both ask it.
    bool JobRefused(PrintJobRecord& job);
    // "整页预览": the run's sheets in Qt's print preview, drawn as the print
    // worker draws them on the printer's paper; it can print from there.
    void OnBnClickedSheetPreview();
    void OnTimer(unsigned timerId);
    long OnPrintDone(const lk::WindowMessage& m);
    long OnPrintProgress(std::uintptr_t drawn, std::intptr_t sheets);
    void OnBnClickedCancelPrint();

    // Fields, in declaration order.
    QIcon m_hIcon;
    lk::Picture m_image;
    // Where the design lies on the page picture, fractions of the page
    // (empty: the whole page), as its import or mark file gave it.
    QRectF m_designRect;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_busyPhase = 0;
    PrintNotice m_printNotice;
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
    // The label stock set in "更多设置": 4 or 8 labels per sheet when
    // neither radio button is checked, cutting lines, proportions kept, the
    // design's own rectangle only; and, never remembered, the reprint list
    // as typed and the first sheet's first label.
    int m_stockPerSheet = 1;
    bool m_cutLines = false;
    bool m_keepProportions = false;
    bool m_designOnly = false;
    QString m_reprintText;
    int m_startAt = 1;
    // The printer (更多设置): the language its jobs go in, and its resolution.
    LabelPrinter m_printer;
    // The label's text and barcode elements, the packing list whose rows
    // fill their fields (and its file), and the selected element (0: the number).
    std::vector<TextElement> m_texts;
    std::vector<BarcodeElement> m_barcodes;
    std::shared_ptr<const lk::PackingList> m_packingList;
    QString m_packingListPath;
    // What becomes of a packing list being read on the worker.
    std::function<void(const PackingListOutcome&)> m_packingListDone;
    // The 标签内容 dialog while it is open: it shows a list read on the worker.
    CLabelContentDlg* m_contentDlg = nullptr;
    int m_selectedElement = 0;
    // The import or print that runs, if any: one at a time.
    WorkOwner m_work{*this};
    // The folders of the last imported design and the last PDF file saved
    // (empty before the first), where the next dialogs open.
    QString m_lastImportFolder;
    QString m_lastPdfFolder;
    // Likewise for mark files and packing lists.
    QString m_lastMarkFolder;
    QString m_lastPackingListFolder;
    // The name of the mark file opened or saved last ("ACME" of
    // ACME.larkspan), which names the run's PDF file; empty once another
    // design is imported.
    QString m_markName;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    void FillSettingsLists();
    // The range lists: the packing list's cartons, or 1 to 1000; the range
    // chosen is kept where the lists still hold it.
    void FillRangeLists(int first, int last);
    // The selected text element, or null (the number, or a barcode).
    TextElement* SelectedText();
    const TextElement* SelectedText() const;
    // The face, size and direction controls show the selected element.
    void ShowSelectedLook();
    lk::ColorRef SelectedColor() const;
    // Takes the number's face and size from the controls while they show it.
    void TakeNumberLook();
    void DrawTextElements(QPainter& p);
    // The exit question; after Yes the program ends. Every way out of the
    // window through a command goes here.
    void ConfirmExit();
};
