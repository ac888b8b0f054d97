#pragma once
// The main window: the preview area on the left, the settings on the right.
// Its handlers live with the part of the window they belong to: set-up,
// exit, the settings, the import command and the busy notice here, drawing,
// dragging and the editing keys in preview/, the print command in print/.
// What a label is and how it is drawn belongs to the label core (label/),
// which knows nothing of the window.
//
// The window holds one mark (唛头, label/model/mark.h) and edits it: its design
// or blank label, its paper and stock, its elements in drawing order with
// the selected one, and the carton number's format. The range lists, the
// packing list and the reprint list as typed belong to the run; the job is
// assembled from the mark and the run when it is asked for (打印, 整页预览,
// saving, the preview's drawing).
//
// The window places elements in label units: the label's measuring area
// (measuringArea in label_render.h), 470 by 665 for a design, a blank
// label's own shape 665 high. The preview shows the label fitted into its
// 470 by 665 area; for a design the two are the same, pixel for pixel.

#include "busy_notice.h"
#include "carton_list.h"
#include "carton_number.h"
#include "color_ref.h"
#include "dialog_window.h"
#include "preview_drag.h"
#include "geometry.h"
#include "job_refusal.h"
#include "mark.h"
#include "message_map.h"
#include "packing_list.h"
#include "picture.h"
#include "print_job_record.h"
#include "work_owner.h"

#include <QIcon>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class CLabelContentDlg;
class CPrintLogDlg;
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
// Above 导入文件: a new mark on a white label of a chosen paper.
constexpr int kNewBlankMark = 1032;
// Below the preview's buttons (preview mode shows kPreviewPosition there
// instead, and 打印 is locked then): what 打印 will print with the settings shown.
constexpr int kPrintStatus = 1033;
// Beside 上一页, shown in preview mode only: a carton number typed here and
// Enter show that carton.
constexpr int kJumpToCarton = 1034;
// Beside 整页预览: 打印记录, the journal's runs to reprint or export.
constexpr int kPrintLog = 1035;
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

    // Settings controls (app/). The face, size, colour and direction
    // controls show and change the selected element where it has that
    // property (a number or a text; the colour of a line, box or ellipse
    // too), and the number's otherwise, as they always have.
    void OnBnClickedFontColor();
    void OnCbnSelchangeFont();
    void OnCbnSelchangeRangeFrom();
    void OnCbnSelchangeRangeTo();
    void OnCbnSelchangeDirection();
    void AddFontFaceProc(const QString& face);
    void OnBnClickedMoreSettings();

    // The label's elements (app/label_elements.cpp): the mark's list, drawn
    // in its order (the last on top); the selected element is an index into
    // it, -1 for none. 标签内容 stays open beside the window and follows the
    // selection both ways.
    void OnBnClickedLabelContent();
    // Puts a dialog that stays open beside the window, not over its
    // preview: to its right where the screen has room, else to its left,
    // else against the screen's right edge over the settings, else where
    // the system puts it.
    void PlaceBeside(QWidget& dialog);
    // 打印记录 (app/print_log_dlg.h): opens beside the window, or comes to the front.
    void OnBnClickedPrintLog();
    void SelectElement(int index);
    LabelElement& Element(int index) { return m_mark.elements[static_cast<std::size_t>(index)]; }
    const LabelElement& Element(int index) const { return m_mark.elements[static_cast<std::size_t>(index)]; }
    int ElementCount() const { return static_cast<int>(m_mark.elements.size()); }
    bool IsElement(int index) const { return index >= 0 && index < ElementCount(); }
    // The element as T, or null for another kind or no element.
    template <typename T>
    T* ElementAs(int index) {
        return IsElement(index) ? std::get_if<T>(&Element(index)) : nullptr;
    }
    template <typename T>
    const T* ElementAs(int index) const {
        return IsElement(index) ? std::get_if<T>(&Element(index)) : nullptr;
    }
    // The number the look controls fall back to: the first number element
    // (-1 or null when the mark has none).
    int NumberIndex() const;
    NumberElement* Number() { return ElementAs<NumberElement>(NumberIndex()); }
    const NumberElement* Number() const { return ElementAs<NumberElement>(NumberIndex()); }
    // Adding: each new element goes on top, where it covers no other one
    // (FreePlace), and is selected. A barcode keeps the place it comes
    // with, held inside the label. The index of the new element.
    int AddTextElement();
    int AddNumberElement();
    int AddBarcodeElement(const BarcodeElement& barcode);
    // A line, a box (with `diamond`, the diamond fitted into it) or an ellipse.
    int AddDrawnElement(ElementKind kind, bool diamond = false);
    // A picture at its own proportions.
    int AddPictureElement(const LabelPicture& picture);
    void SetTextTemplate(int index, const QString& text);
    // The mark's order ("订单号" of 标签内容): what a ledger SSCC belongs to.
    void SetMarkOrder(const QString& order);
    // The order proposed when a barcode first takes a ledger SSCC: the
    // packing list's order column ("{PO NO.}"), else "{PO}" without a list;
    // empty (the list's stand-in) for a list without one.
    QString ProposedOrder() const;
    // Replaces a barcode's kind, data and box; a box grown past the label's
    // edge is moved back inside.
    void SetBarcodeElement(int index, const BarcodeElement& barcode);
    // An element's properties changed elsewhere (标签内容): the preview and
    // the list show it.
    void ElementChanged(int index);
    void DeleteElement(int index);
    // Brings the element forward (step 1: drawn after the next one) or sends
    // it back (-1); it stays selected.
    void MoveElementInOrder(int index, int step);
    // The elements as the 标签内容 list names them.
    QStringList ElementNames() const;
    // Where a new element of this size (label units) covers no other one
    // (element_placement.h).
    QPointF FreePlace(QSizeF size) const;
    // What a new element keeps clear of, from the first elements' boxes
    // `rects`: every box but a frame around the whole label, which takes its
    // outline; and the barcodes' boxes, never covered.
    struct PlacementRects {
        std::vector<QRect> taken;
        std::vector<QRect> barcodes;
    };
    PlacementRects PlacementAround(const std::vector<lk::Rect>& rects) const;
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
    // The carton column is the one named (with fallBack: where the header
    // holds it), else found by its name (packing_list.h).
    bool ReadPackingListThen(const QString& path, std::function<void(const PackingListOutcome&)> then,
                             const QString& cartonColumn = QString(), bool fallBack = false);
    // A list refused because its carton column was not found: asks the
    // clerk "哪一列是箱号？" among the header's cells and reads the table again
    // by the column chosen. The outcome with the list, or the refusal when
    // the clerk cancels (or the list is refused for another reason then).
    PackingListOutcome WithCartonColumnChosen(const PackingListOutcome& outcome);
    long OnPackingListDone(const lk::WindowMessage& m);
    void ClearPackingList();
    // The packing list's summary, or the words for none.
    QString PackingListStatus() const;
    // The mark the window shows with its run: the window's mark, its range
    // as the lists say, labels per sheet as the radio buttons say, the
    // packing list's file; without the design's bytes and without a reprint
    // list (the window keeps that as typed).
    Mark CurrentMark() const;
    // The job the window's settings make, assembled by the label core from
    // CurrentMark() and the reprint list as typed: what the print command
    // prints and the preview draws. A label of a design prints on its page
    // picture; without one, only a blank label prints.
    PrintJobRecord LabelJob() const;
    // The same with `reprintText` for the reprint list as typed.
    PrintJobRecord LabelJob(const QString& reprintText) const;
    // The job as the preview draws and measures it: LabelJob() with a text's
    // field that cannot be filled shown as its name in braces ("{STYLE NO}").
    PrintJobRecord PreviewJob() const;
    // Whether the selected text will pass the label's edge when printed,
    // measured with every carton's values of the run as the print measures
    // them: the first carton that does and its text (job_refusal.h). Kept
    // until the mark, the run or the selection changes, since the preview
    // asks at every paint.
    std::optional<ElementPastEdge> SelectedTextPastEdge() const;
    // Labels per sheet: 1 or 2 as the radio buttons say, else the 4 or 8
    // chosen in 更多设置 (neither radio button is then checked).
    int LabelsPerSheet() const;
    void SetLabelsPerSheet(int labelsPerSheet);
    // The reprint list ("补打箱号") read over the run of `job` (its range, or
    // its packing list's cartons in the range): the cartons, or the message
    // naming the entry it refuses. Empty text: no reprint.
    lk::CartonListResult ReprintList(const PrintJobRecord& job) const;
    // The total the number and {N} write: the packing list's largest carton,
    // or the range's last number.
    int NumberTotal() const;
    // The carton the preview shows: preview mode's, else the range's first.
    int ShownCarton() const;
    // The line below the preview says what 打印 will print now (print_status.h);
    // every command and every change of the run brings it up to date.
    void UpdatePrintStatus();
    // Any element's box in label units for the carton shown: a number's or
    // a text's text, a barcode's, box's, ellipse's or picture's box, a
    // line's ends with its width.
    lk::Rect ElementRect(int index) const;
    // Every element's box at once, in the list's order.
    std::vector<lk::Rect> ElementRects() const;
    // The element under a point of the preview, the topmost: -1 for none.
    int ElementAt(QPoint point) const;
    // A rectangle of its size moved to (left, top), held inside the label
    // as a dragged element is.
    lk::Rect ClampedToPreview(int left, int top, int width, int height) const;
    bool InPreviewMode() const;

    // The label (app/label_elements.cpp): the measuring area in label
    // units, where it lies in the preview area, and the way there.
    QSize LabelArea() const;
    QRectF LabelInPreview() const;
    QTransform LabelToPreview() const;
    // A point of the preview in label units.
    QPoint PreviewToLabel(QPoint point) const;
    // Whether there is a label to print: a design, or a blank label chosen.
    bool HasLabel() const { return !m_image.isNull() || m_blankLabel; }

    // Mark files and new marks (app/mark_command.cpp): Ctrl+S, Ctrl+O, Ctrl+N.
    // SaveMark ("保存唛头…"): false when nothing was saved (cancelled,
    // refused or failed). SaveMarkInPlace (Ctrl+S): an opened or saved mark
    // into its own file, a new one as SaveMark.
    // SaveMarkAs asks for the file and saves, whatever the window is doing.
    bool SaveMark();
    bool SaveMarkInPlace();
    bool SaveMarkAs();
    void OpenMark();
    // "新建空白唛头…": asks for the paper or a shipped template, then starts
    // a new mark on a white label of it, with the number where it stands at
    // start, or from the template.
    void OnBnClickedNewBlankMark();
    void NewBlankMark(const LabelPaper& paper);
    // A new mark from the template at `path` (mark_templates.h); false (and
    // said) when the file is refused.
    bool NewMarkFromTemplate(const QString& path);
    // A new mark's run: no packing list, reprint list or part-used sheet,
    // the start range, the system driver without a resolution.
    void StartCleanRun();
    // "纸张…" of 标签内容: the mark's paper (none: the printer's own); a
    // blank label takes its shape.
    void SetPaper(const std::optional<LabelPaper>& paper);
    // Saves the current mark to `path`; false (and said) when it could not.
    bool SaveMarkFile(const QString& path);
    // Opens the mark file at `path`; a refused file leaves everything as it
    // was and is said. With a spreadsheet for its packing list the mark is
    // opened once the list has been read (true: the reading has started).
    bool OpenMarkFile(const QString& path);
    // Puts a mark that has been read, with its packing list, in place.
    bool ApplyMark(const QString& path, const Mark& mark, std::shared_ptr<const lk::PackingList> list);
    // The mark document as a mark file would keep it now, the look the
    // controls show included: what "changed" is measured on.
    Mark DocumentState() const;
    // Whether the mark differs from what was last opened or saved (or, since
    // the start or a new blank mark, from how it started). Never without a
    // label, nor for a design with the number alone and no mark file or
    // packing list: the first use of the program asks as it always has.
    bool IsMarkModified() const;
    // What the mark is now counts as unchanged (after opening, saving, a
    // fresh start).
    void TakeUnmodifiedState();
    // Before the mark is dropped (quitting, opening another, a new one):
    // with changes, "唛头已修改，是否保存？". True to go on: nothing changed,
    // 不保存, or 保存 and the mark was saved; false for 取消 or a save that
    // did not happen.
    bool KeepChangesAsked();
    // The name the run's PDF file is proposed under (pdf_file_name.h): the
    // mark's while it is as opened or saved, else none.
    QString PdfMarkName() const;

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
    // The editing keys while the preview has the focus: the arrows move the
    // selected element one preview pixel (with Shift ten), Delete deletes it.
    long OnKeyDown(const lk::WindowMessage& m);
    void OnBnClickedPreview();
    void OnBnClickedNextPage();
    void OnBnClickedPreviousPage();
    // Shows where m_previewNumber stands in the range ("第 3 / 20 个").
    void ShowPreviewPosition();
    // Preview mode's carton field: the carton typed there is shown, or a
    // message says why not (not a number, not in this run).
    void JumpToCarton();
    // Shows `carton` of the run in preview mode; the message when the run
    // has no such carton (the preview stays as it was), else empty.
    QString ShowCartonInPreview(int carton);
    int MeasureNumberText(const QString& face, const QString& text, int size);
    // The first number element's rectangle in label units: at its place, as
    // large as its text in its direction (turned, it runs downwards); empty
    // without a number element. NumberRectAt puts it at (left, top).
    lk::Rect NumberRect() const;
    lk::Rect NumberRectAt(int left, int top) const;
    // A number element's rectangle at its place, or at `at`.
    lk::Rect NumberBox(const NumberElement& number, std::optional<QPoint> at = std::nullopt) const;
    // The same rectangle held inside the label, as a drag holds it: a side
    // that would reach past the label's edge is moved onto it.
    lk::Rect NumberRectInPreview(int left, int top) const;
    // Puts the first number element's top-left corner at (left, top).
    void PlaceNumber(int left, int top);
    // Moves element `index` so that its box's top-left corner lies at
    // (left, top), held inside the label: its box there. PlaceElementBox
    // does the same for an element whose box is known.
    lk::Rect MoveElementTo(int index, int left, int top);
    lk::Rect PlaceElementBox(int index, const lk::Rect& box, int left, int top);
    // Resizes the element grabbed by a corner handle so that the corner
    // lies at `at` (label units): false when that changes nothing (a text's
    // size goes in steps).
    bool ResizeElementTo(QPoint at);
    // The carton number's text as the window shows it: the number in the
    // current format, with the last number of the range for a total.
    QString NumberTextFor(int number) const;
    // The text of the range's first number, the one the preview shows.
    QString FirstNumberText() const;
    // Draws the preview area now: the label and its elements, the selected
    // one framed with its corner handles (on screen only).
    void DrawPreview();
    // A drag's preview: kept layers under and over the dragged element
    // (BeginDragLayers), the element drawn between them at each move.
    void BeginDragLayers();
    void DrawDraggedPreview();
    // The dragged element's look changed under the mouse (face, size,
    // direction): the drag goes on from its new box.
    void RestartDrag();
    // A resized number or text drawn from its stretched picture (PreviewDrag)
    // is placed and drawn exactly at its size: false when it was already.
    bool SettleResize();
    // The resized number or text as drawn exactly now, for the moves to
    // stretch; `style` is the preview's.
    void TakeResizePicture(const std::optional<LabelStyle>& style);
    // A resized number or text put back against the corner across from the
    // one grabbed, by its box at its present size.
    void PlaceResizedText();
    // The mouse rested during a resize: the text drawn exactly at its size.
    void OnResizePause();
    void DrawColorSwatch(lk::ColorRef color);

    // Import (app/import_command.cpp); the outcome comes with the message.
    void OnBnClickedImportFile();
    // Imports a design file as 导入文件 does after its dialog.
    void StartImport(const QString& path);
    long OnImportDone(const lk::WindowMessage& m);

    // Printing (print/) and the busy notice (app/busy_notice.cpp).
    void OnBnClickedPrint();
    // Starts the print of `job` (refused already) as the window's one piece
    // of work; the journal's source says whether its cartons get new SSCCs.
    void StartPrint(const PrintJobRecord& job, bool renew);
    // Makes `job` the window's job over itself, as the print command does,
    // and refuses it when it would print wrong labels or none: true (and the
    // user is told why) when refused. 打印 and 整页预览 both ask it.
    bool JobRefused(PrintJobRecord& job);
    bool JobRefused(PrintJobRecord& job, const QString& reprintText);
    // 打印记录's 补打: prints the cartons (a reprint list as typed) of the
    // window's mark as 打印 does, through the print dialog; with `renew`
    // they get new SSCCs and the old ones are void. False when it did not
    // start (refused and said, or the window is busy).
    bool PrintCartons(const QString& cartons, bool renew);
    // The PDF file the print dialog proposes for `job` (打印 and 整页预览
    // alike): where the last one went, or beside the open mark, or where
    // designs come from; named after the mark and the cartons that print.
    QString ProposedPdfFile(const PrintJobRecord& job) const;
    // "整页预览": the run's sheets in Qt's print preview, drawn as the print
    // worker draws them on the printer's paper; it can print from there.
    void OnBnClickedSheetPreview();
    void OnTimer(unsigned timerId);
    long OnPrintDone(const lk::WindowMessage& m);
    // Keeps where a print went in the mark, for its next print dialog.
    void RememberDestination(const QString& queue, bool toFile);
    long OnPrintProgress(std::uintptr_t drawn, std::intptr_t sheets);
    void OnBnClickedCancelPrint();

    // Fields, in declaration order.
    QIcon m_hIcon;
    lk::Picture m_image;
    // The mark shown and edited. Its design is the page picture (m_image,
    // cached in ImportRequest.pagePicturePath), kept out of the mark until
    // it is saved; without one, a blank label of its paper once one is
    // chosen (m_blankLabel), else nothing to print.
    Mark m_mark;
    bool m_blankLabel = false;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_busyPhase = 0;
    PrintNotice m_printNotice;
    QComboBox* m_comboFont = nullptr;
    QString m_lastFontFace;
    // The preview's drag: grabbed at this offset from the element's
    // top-left corner (label units), or by a corner handle to resize it.
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    QComboBox* m_comboSize = nullptr;
    bool m_dragging = false;
    PreviewDrag m_drag;
    // The first number element's text as last measured, for the carton shown.
    lk::Extent m_numberExtent;
    QString m_numberText = QStringLiteral("1");
    QComboBox* m_comboFrom = nullptr;
    QComboBox* m_comboTo = nullptr;
    int m_previewNumber = 0;
    bool m_rememberSettings = false;
    // The reprint list as typed (never remembered; kept in a mark only when
    // the user says so).
    QString m_reprintText;
    // The packing list whose rows fill the fields (and its file).
    std::shared_ptr<const lk::PackingList> m_packingList;
    QString m_packingListPath;
    // What becomes of a packing list being read on the worker.
    std::function<void(const PackingListOutcome&)> m_packingListDone;
    // The 标签内容 dialog while it is open beside the window.
    CLabelContentDlg* m_contentDlg = nullptr;
    // 打印记录 while it is open beside the window.
    CPrintLogDlg* m_printLogDlg = nullptr;
    int m_selectedElement = 0;
    // The import or print that runs, if any: one at a time.
    WorkOwner m_work{*this};
    // The folders of the last imported design and the last PDF file saved
    // (empty before the first), where the next dialogs open.
    QString m_lastImportFolder;
    QString m_lastPdfFolder;
    // Likewise for mark files, packing lists and pictures.
    QString m_lastMarkFolder;
    QString m_lastPackingListFolder;
    QString m_lastPictureFolder;
    // The name of the mark file opened or saved last ("ACME" of
    // ACME.larkspan), which names the run's PDF file; empty once another
    // design is imported or a new mark started. m_markPath is its file.
    QString m_markName;
    QString m_markPath;
    // Counts the designs put in place (imports, marks opened, blank labels):
    // the design itself stays out of m_mark.
    int m_designSerial = 0;
    // SelectedTextPastEdge's last answer and what it was for.
    struct EdgeCheck {
        int element = -1;
        Mark mark;
        const lk::PackingList* list = nullptr;
        int designSerial = 0;
        std::optional<ElementPastEdge> past;
    };
    mutable std::optional<EdgeCheck> m_edgeCheck;
    // What 标签内容 last said of it.
    std::optional<ElementPastEdge> m_shownPastEdge;
    // The mark as last opened or saved (or as it started), to tell a change.
    Mark m_unmodifiedMark;
    int m_unmodifiedDesignSerial = 0;
    bool m_unmodifiedBlankLabel = false;
    // A mark whose design file is being imported: its unchanged state is
    // taken once the design is in.
    bool m_unmodifiedAfterImport = false;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    void FillSettingsLists();
    // The range lists: the packing list's cartons, or 1 to 1000; the range
    // chosen is kept where the lists still hold it.
    void FillRangeLists(int first, int last);
    // The element whose look (face, size, direction) the controls show: the
    // selected number or text, else the first number; -1 for none.
    int LookElement() const;
    // The face, size and direction controls show the look element.
    void ShowSelectedLook();
    lk::ColorRef SelectedColor() const;
    // Takes the number's face and size from the controls while they show it.
    void TakeNumberLook();
    // The mark, its list or its selection changed: the preview is drawn
    // again and 标签内容 shows it.
    void MarkChanged(bool listChanged);
    // Puts a new element on top, selected.
    int AppendElement(LabelElement element);
    // The exit question; after Yes the program ends. Every way out of the
    // window through a command goes here.
    void ConfirmExit();
};
