/*
 * Carries out the label content dialog's commands on the main window it was built for. A message
 * table binds each control notification to a handler. Each handler changes the window's mark
 * through the window's methods, then refreshes what the change touches: ShowElements refreshes the
 * whole dialog, ShowSelection and ShowSelected refresh the selected element's controls, and
 * ShowFieldProblems refreshes the red problem text. The constructor registers the dialog in the
 * window's m_contentDlg, and the destructor clears that only while it still points here. An event
 * filter on the window's 标签内容 button keeps the dialog enabled exactly when the button is.
 */
#include "label_content_dlg.h"
#include "untrusted_text.h"

#include "barcode_dlg.h"
#include "column_fields.h"
#include "dialogs.h"
#include "field_template.h"
#include "file_dialog_folder.h"
#include "label_render.h"
#include "larkspan_dlg.h"
#include "paper_dlg.h"
#include "picture_file.h"
#include "user_dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <algorithm>

namespace {
using C = CLabelContentDlg;
// routeMessage looks a message up here by message, control id and notification; Cancel only hides
// the dialog.
const lk::MessageBinding<C> kLabelContentMap[] = {
    {lk::msg::kCommand, content::kElements, lk::notify::kSelectionChanged, &C::OnSelchangeElements},
    {lk::msg::kCommand, content::kAddText, lk::notify::kClicked, &C::OnBnClickedAddText},
    {lk::msg::kCommand, content::kAddBarcode, lk::notify::kClicked, &C::OnBnClickedAddBarcode},
    {lk::msg::kCommand, content::kEditBarcode, lk::notify::kClicked, &C::OnBnClickedEditBarcode},
    {lk::msg::kCommand, content::kAddNumber, lk::notify::kClicked, &C::OnBnClickedAddNumber},
    {lk::msg::kCommand, content::kAddLine, lk::notify::kClicked, &C::OnBnClickedAddLine},
    {lk::msg::kCommand, content::kAddBox, lk::notify::kClicked, &C::OnBnClickedAddBox},
    {lk::msg::kCommand, content::kAddDiamond, lk::notify::kClicked, &C::OnBnClickedAddDiamond},
    {lk::msg::kCommand, content::kAddEllipse, lk::notify::kClicked, &C::OnBnClickedAddEllipse},
    {lk::msg::kCommand, content::kAddPicture, lk::notify::kClicked, &C::OnBnClickedAddPicture},
    {lk::msg::kCommand, content::kForward, lk::notify::kClicked, &C::OnBnClickedForward},
    {lk::msg::kCommand, content::kBackward, lk::notify::kClicked, &C::OnBnClickedBackward},
    {lk::msg::kCommand, content::kDelete, lk::notify::kClicked, &C::OnBnClickedDelete},
    {lk::msg::kCommand, content::kTemplate, lk::notify::kTextChanged, &C::OnTemplateChanged},
    {lk::msg::kCommand, content::kLineWidth, lk::notify::kTextChanged, &C::OnLineWidthChanged},
    {lk::msg::kCommand, content::kFill, lk::notify::kClicked, &C::OnBnClickedFill},
    {lk::msg::kCommand, content::kFillColor, lk::notify::kClicked, &C::OnBnClickedFillColor},
    {lk::msg::kCommand, content::kChoosePackingList, lk::notify::kClicked, &C::OnBnClickedChoosePackingList},
    {lk::msg::kCommand, content::kClearPackingList, lk::notify::kClicked, &C::OnBnClickedClearPackingList},
    {lk::msg::kCommand, content::kPaper, lk::notify::kClicked, &C::OnBnClickedPaper},
    {lk::msg::kCommand, content::kNewBlankMark, lk::notify::kClicked, &C::OnBnClickedNewBlankMark},
    {lk::msg::kCommand, content::kOpenMark, lk::notify::kClicked, &C::OnBnClickedOpenMark},
    {lk::msg::kCommand, content::kSaveMark, lk::notify::kClicked, &C::OnBnClickedSaveMark},
    {lk::msg::kCommand, lk::kIdCancel, lk::notify::kClicked, &C::OnBnClickedClose},
};

// Each filter gives a description, then the same patterns after the bar; the packing list takes
// the spreadsheet kinds and CSV.
const QString kPackingListFilter = QStringLiteral("装箱单 (*.xlsx;*.xls;*.ods;*.et;*.csv)|*.xlsx;*.xls;*.ods;*.et;*.csv||");
const QString kPictureFilter = QStringLiteral("图片 (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp||");

// A new fill: light grey, which shows at once and still lets black text
// over it be read.
constexpr lk::ColorRef kNewFill = 0xD0D0D0;

// The outline of a box or an ellipse, or null.
FramedShape* framedShape(LabelElement& e) {
    // A box and an ellipse share FramedShape's outline and fill; any other element gives null, and
    // callers then skip or disable the fill controls.
    if (auto* b = std::get_if<BoxElement>(&e)) return b;
    if (auto* o = std::get_if<EllipseElement>(&e)) return o;
    return nullptr;
}
}  // namespace

CLabelContentDlg::CLabelContentDlg(CLarkspanDlg& window)
    : lk::DialogWindow(res::labelContentDialog(), &window), window_(window) {
    // Beside the main window, not over it: the preview stays in reach.
    setWindowModality(Qt::NonModal);
    // Replaces any earlier dialog here; the destructor clears it only while it still names this
    // one, so a later dialog's registration survives this one's deletion.
    window_.m_contentDlg = this;
}

CLabelContentDlg::~CLabelContentDlg() {
    // Undoes the installEventFilter made in onInitDialog.
    if (QWidget* button = window_.control(ctl::kLabelContent)) button->removeEventFilter(this);
    if (window_.m_contentDlg == this) window_.m_contentDlg = nullptr;
}

bool CLabelContentDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<C>(*this, kLabelContentMap, m); }

bool CLabelContentDlg::onInitDialog() {
    // A long file name in the summary takes two lines.
    static_cast<QLabel*>(control(content::kPackingList))->setWordWrap(true);
    // The problem text is dark red, set on this label's own palette so no other control changes
    // colour.
    auto* problems = static_cast<QLabel*>(control(content::kFieldProblems));
    problems->setWordWrap(true);
    QPalette red = problems->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    problems->setPalette(red);
    // onColumnChosen wires the column list to OnColumnClicked with the row chosen.
    onColumnChosen(static_cast<QListWidget*>(control(content::kColumns)), [this](int row) { OnColumnClicked(row); });
    // Each change goes to the window at once, as a text's does.
    auto* order = static_cast<QLineEdit*>(control(content::kOrder));
    connect(order, &QLineEdit::textChanged, this, [this] { OnOrderChanged(); });
    order->setToolTip(
        QStringLiteral("条码的 SSCC 按订单号和箱号分配：同一订单的同一箱号再打印时 SSCC 不变。\n"
                       "可填装箱单的列（如 {PO}）或订单号本身；空着时，按装箱单文件区分订单。"));
    // Usable while the button that opens it is.
    if (QWidget* button = window_.control(ctl::kLabelContent)) {
        // From now on the filter sees the button's EnabledChange; setEnabled copies its state now,
        // as no event comes until it changes.
        button->installEventFilter(this);
        setEnabled(button->isEnabled());
    }
    // Fills the list, selection, packing list summary and columns from the window before the
    // dialog first shows.
    ShowElements();
    // A list still being read when the dialog opens.
    if (window_.m_work.running() == WorkOwner::Work::PackingList) ShowReadingList();
    return true;
}

bool CLabelContentDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only the button's EnabledChange is acted on; the result comes from the base filter either
    // way.
    if (event->type() == QEvent::EnabledChange && watched == window_.control(ctl::kLabelContent))
        setEnabled(window_.isControlEnabled(ctl::kLabelContent));
    return lk::DialogWindow::eventFilter(watched, event);
}

void CLabelContentDlg::ShowElements() {
    // The element list is rebuilt whole from ElementNames, then ShowSelection puts the window's
    // selection back on it.
    clearList(content::kElements);
    for (const QString& name : window_.ElementNames()) addListEntry(content::kElements, name);
    ShowSelection();
    setControlText(content::kPackingList, window_.PackingListStatus());
    // Filled again only when they change: a click on one may add a text,
    // which comes back here while the list handles that click.
    const QStringList columns = templateColumns(window_.m_packingList.get());
    // columnsShown_ makes the first call fill the columns even when there are none: with no
    // packing list, columns equals the still-empty columns_.
    if (!columnsShown_ || columns != columns_) {
        columns_ = columns;
        columnsShown_ = true;
        showTemplateColumns(*this, content::kColumns, content::kColumnsEmpty, columns_);
    }
    // ShowReadingList turned these buttons off; they come back here once no list is being read.
    const bool reading = window_.m_work.running() == WorkOwner::Work::PackingList;
    enableControl(content::kClearPackingList, window_.m_packingList != nullptr && !reading);
    for (int id : {content::kChoosePackingList, content::kOpenMark, content::kSaveMark}) enableControl(id, !reading);
    // Enabled only while NumberIndex() is negative, the same test OnBnClickedAddNumber makes
    // before adding.
    enableControl(content::kAddNumber, window_.NumberIndex() < 0);
    // Set only when it differs: the clerk's cursor stays where it is.
    if (controlText(content::kOrder) != window_.m_mark.order) setControlText(content::kOrder, window_.m_mark.order);
    const std::optional<LabelPaper>& paper = window_.m_mark.paper;
    // An unset paper shows the text that leaves the choice to the print dialog.
    setControlText(content::kPaperText, paper ? paperName(*paper) : QStringLiteral("不指定（在打印对话框中选择）"));
}

void CLabelContentDlg::ShowSelection() {
    setListSelection(content::kElements, window_.m_selectedElement);
    ShowSelected();
}

void CLabelContentDlg::ShowReadingList() {
    // Only the summary and buttons change here; the list, selection and columns keep showing the
    // list before.
    setControlText(content::kPackingList, QStringLiteral("正在读取装箱单…"));
    for (int id : {content::kChoosePackingList, content::kClearPackingList, content::kOpenMark, content::kSaveMark})
        enableControl(id, false);
}

void CLabelContentDlg::ShowSelected() {
    const int selected = window_.m_selectedElement;
    // any is false whenever IsElement rejects the selection, which turns off delete and both order
    // buttons.
    const bool any = window_.IsElement(selected);
    const TextElement* text = window_.ElementAs<TextElement>(selected);
    setControlText(content::kTemplate, text ? text->text : QString());
    enableControl(content::kTemplate, text != nullptr);
    enableControl(content::kEditBarcode, window_.ElementAs<BarcodeElement>(selected) != nullptr);
    enableControl(content::kDelete, any);
    // Forward needs a later element and backward an earlier one: with 3 elements, index 2 can only
    // go backward and index 0 only forward.
    enableControl(content::kForward, any && selected + 1 < window_.ElementCount());
    enableControl(content::kBackward, any && selected > 0);
    // The outline's width of a line, a box or an ellipse; the fill of the two.
    double width = kStrokeDefaultMm;
    bool stroked = false;
    const FramedShape* shape = nullptr;
    if (any) {
        LabelElement& e = window_.Element(selected);
        if (const LineElement* l = std::get_if<LineElement>(&e)) {
            width = l->widthMm;
            stroked = true;
        } else if ((shape = framedShape(e))) {
            width = shape->lineMm;
            stroked = true;
        }
    }
    setControlValue(content::kLineWidth, width);
    enableControl(content::kLineWidth, stroked);
    setChecked(content::kFill, shape && shape->fill.has_value());
    enableControl(content::kFill, shape != nullptr);
    // The fill colour button works only while the shape has a fill.
    enableControl(content::kFillColor, shape && shape->fill.has_value());
    ShowFieldProblems();
}

void CLabelContentDlg::ShowFieldProblems() {
    const TextElement* text = window_.ElementAs<TextElement>(window_.m_selectedElement);
    // Problems come from checking the template against the label job's fields; a selection that is
    // not a text has none.
    QStringList problems = text ? lk::FieldTemplate(text->text).problems(jobFields(window_.LabelJob())) : QStringList();
    // A text that fills in is measured with every carton's values: the
    // first carton whose text passes the edge is said before 打印 refuses it.
    const std::optional<ElementPastEdge> past = problems.isEmpty() ? window_.SelectedTextPastEdge() : std::nullopt;
    // Stored whether set or empty, so the window holds the same edge warning the dialog shows.
    window_.m_shownPastEdge = past;
    if (past) {
        QString filled = past->text;
        // Newlines become spaces so the quoted carton text stays on one problem line.
        filled.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Only a template with fields names the carton and its filled text, cut to 30 characters
        // by shownText.
        problems << (lk::FieldTemplate(text->text).hasFields()
                         ? QStringLiteral("在箱号 ") + QString::number(past->carton) + QStringLiteral("（") +
                               lk::shownText(filled, 30) + QStringLiteral("）会超出标签边缘")
                         : QStringLiteral("会超出标签边缘"));
    }
    // One problem per line; an empty list clears the red text.
    setControlText(content::kFieldProblems, problems.join(QLatin1Char('\n')));
}

void CLabelContentDlg::OnColumnClicked(int row) {
    // Rows outside columns_ are ignored.
    if (row < 0 || row >= columns_.size()) return;
    const QString column = columns_[row];
    // The column list's selection is cleared, so no row stays chosen after the click acts.
    setListSelection(content::kColumns, -1);
    // With no text selected, a new text gets the field as its whole template, e.g. "{PO}", and its
    // list row is renamed from ElementNames.
    if (!window_.ElementAs<TextElement>(window_.m_selectedElement)) {
        const int added = window_.AddTextElement();
        window_.SetTextTemplate(added, QLatin1Char('{') + column + QLatin1Char('}'));
        setListEntry(content::kElements, added, window_.ElementNames().at(added));
        ShowSelected();
        // Focus and cursor go to the end of the template, so typing goes on after the field.
        control(content::kTemplate)->setFocus();
        static_cast<QPlainTextEdit*>(control(content::kTemplate))->moveCursor(QTextCursor::End);
        return;
    }
    // The field goes into the template box, not the element, so it lands at the clerk's cursor.
    insertColumnField(control(content::kTemplate), column);
}

void CLabelContentDlg::OnSelchangeElements() {
    // The list's row is the element's index, as ShowElements fills the list in element order.
    window_.SelectElement(listSelection(content::kElements));
    ShowSelected();
}

void CLabelContentDlg::OnBnClickedAddText() {
    window_.AddTextElement();
    // Its placeholder selected: what the clerk types replaces it.
    control(content::kTemplate)->setFocus();
    static_cast<QPlainTextEdit*>(control(content::kTemplate))->selectAll();
}

void CLabelContentDlg::OnBnClickedAddBarcode() {
    // The barcode dialog gets the label area, and the current list's columns to choose from.
    CBarcodeDlg edit(this, window_.LabelArea());
    edit.m_columns = templateColumns(window_.m_packingList.get());
    if (edit.runModal() != lk::kIdOk) return;
    // Where it covers nothing, in the box the dialog gave it.
    const QSize label = window_.LabelArea();
    // The barcode's ratios become a size in label-area units, e.g. 0.5 by 0.25 on 400 by 200 gives
    // 200 by 50; FreePlace's point is turned back into ratios.
    const QPointF at = window_.FreePlace(QSizeF(edit.m_barcode.widthRatio * label.width(),
                                                edit.m_barcode.heightRatio * label.height()));
    edit.m_barcode.xRatio = at.x() / label.width();
    edit.m_barcode.yRatio = at.y() / label.height();
    window_.AddBarcodeElement(edit.m_barcode);
    // It may have proposed the order its SSCCs belong to.
    ShowElements();
}

void CLabelContentDlg::OnBnClickedEditBarcode() {
    const int selected = window_.m_selectedElement;
    const BarcodeElement* barcode = window_.ElementAs<BarcodeElement>(selected);
    if (!barcode) return;
    CBarcodeDlg edit(this, window_.LabelArea());
    // The dialog edits a copy; the element changes only on OK, through SetBarcodeElement.
    edit.m_barcode = *barcode;
    edit.m_columns = templateColumns(window_.m_packingList.get());
    if (edit.runModal() != lk::kIdOk) return;
    window_.SetBarcodeElement(selected, edit.m_barcode);
    setListEntry(content::kElements, selected, window_.ElementNames().at(selected));
    // Set again, as the barcode dialog may have changed the mark's order.
    setControlText(content::kOrder, window_.m_mark.order);
    // An SSCC defined or taken away changes what the texts can name.
    ShowFieldProblems();
}

void CLabelContentDlg::OnBnClickedAddNumber() {
    // Checked again here, as the button's state is set only by ShowElements.
    if (window_.NumberIndex() < 0) window_.AddNumberElement();
}

void CLabelContentDlg::OnBnClickedAddLine() { window_.AddDrawnElement(ElementKind::Line); }
void CLabelContentDlg::OnBnClickedAddBox() { window_.AddDrawnElement(ElementKind::Box); }
// A diamond is a box with the extra flag set; it has no kind of its own.
void CLabelContentDlg::OnBnClickedAddDiamond() { window_.AddDrawnElement(ElementKind::Box, true); }
void CLabelContentDlg::OnBnClickedAddEllipse() { window_.AddDrawnElement(ElementKind::Ellipse); }

void CLabelContentDlg::OnBnClickedAddPicture() {
    const std::optional<QString> path =
        lk::userDialogs().openFile(this, kPictureFilter, lk::fileDialogFolder(window_.m_lastPictureFolder));
    if (!path) return;
    window_.m_lastPictureFolder = QFileInfo(*path).absolutePath();
    // The native-separator form is used only in messages.
    const QString name = QDir::toNativeSeparators(*path);
    // A regular file, read whole only when it is no larger than a picture may be.
    lk::PictureFile file(*path);
    if (!file.openForReading()) {
        lk::showMessage(this, QStringLiteral("无法读取图片“") + name + QStringLiteral("”"));
        return;
    }
    // Asking for one byte past kMaxPictureBytes lets a too-large file show as kMaxPictureBytes + 1
    // bytes.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    // A file that got shorter while read is refused and must be chosen again.
    if (file.shrunk()) {
        lk::showMessage(this, QStringLiteral("图片“") + name + QStringLiteral("”在读取时被改动，请重新选择"));
        return;
    }
    // The mark's pictures together are bounded.
    qint64 left = kMaxPicturePixels;
    // The budget is kMaxPicturePixels less the pictures already placed: a limit of 1000000 with
    // one 400000-pixel picture leaves 600000.
    for (const PictureElement* p : elementsOf<PictureElement>(window_.m_mark.elements)) left -= p->picture.pixels();
    QString why;
    // On refusal decode fills why, which the message then gives.
    const std::optional<LabelPicture> picture = LabelPicture::decode(bytes, &why, left);
    if (!picture) {
        lk::showMessage(this, QStringLiteral("无法添加图片“") + name + QStringLiteral("”：") + why);
        return;
    }
    window_.AddPictureElement(*picture);
}

// One step later in drawing order is one step nearer the top.
void CLabelContentDlg::OnBnClickedForward() { window_.MoveElementInOrder(window_.m_selectedElement, 1); }

void CLabelContentDlg::OnBnClickedBackward() { window_.MoveElementInOrder(window_.m_selectedElement, -1); }

void CLabelContentDlg::OnBnClickedDelete() { window_.DeleteElement(window_.m_selectedElement); }

void CLabelContentDlg::OnTemplateChanged() {
    const int selected = window_.m_selectedElement;
    // Only a text's template follows the box; for other selections the box is disabled.
    if (!window_.ElementAs<TextElement>(selected)) return;
    window_.SetTextTemplate(selected, controlText(content::kTemplate));
    // On each keystroke the list row is refreshed from ElementNames and the fields are checked
    // again.
    setListEntry(content::kElements, selected, window_.ElementNames().at(selected));
    ShowFieldProblems();
}

// Leading and trailing spaces are dropped, so "  PO1 " is stored as "PO1".
void CLabelContentDlg::OnOrderChanged() { window_.SetMarkOrder(controlText(content::kOrder).trimmed()); }

void CLabelContentDlg::OnLineWidthChanged() {
    const int selected = window_.m_selectedElement;
    if (!window_.IsElement(selected)) return;
    // Out-of-range widths are clamped: a value below kStrokeMinMm is stored as kStrokeMinMm.
    const double mm = std::clamp(controlValue(content::kLineWidth), kStrokeMinMm, kStrokeMaxMm);
    LabelElement& e = window_.Element(selected);
    if (LineElement* l = std::get_if<LineElement>(&e)) l->widthMm = mm;
    else if (FramedShape* shape = framedShape(e)) shape->lineMm = mm;
    else return;
    // Reached only after an element's width was changed in place.
    window_.ElementChanged(selected);
}

void CLabelContentDlg::OnBnClickedFill() {
    const int selected = window_.m_selectedElement;
    if (!window_.IsElement(selected)) return;
    FramedShape* shape = framedShape(window_.Element(selected));
    if (!shape) return;
    // Ticking gives the new grey; unticking removes the fill, so a later tick starts from grey
    // again, not the colour chosen before.
    if (isChecked(content::kFill)) shape->fill = kNewFill;
    else shape->fill.reset();
    window_.ElementChanged(selected);
}

void CLabelContentDlg::OnBnClickedFillColor() {
    const int selected = window_.m_selectedElement;
    if (!window_.IsElement(selected)) return;
    FramedShape* shape = framedShape(window_.Element(selected));
    if (!shape || !shape->fill) return;
    const std::optional<QColor> chosen = lk::userDialogs().chooseColor(this, lk::toQColor(*shape->fill));
    if (!chosen) return;
    // The dialog may have changed the selection meanwhile.
    shape = window_.IsElement(selected) ? framedShape(window_.Element(selected)) : nullptr;
    if (!shape) return;
    // Stored as the mark's colour value, converted from the QColor chosen.
    shape->fill = lk::toColorRef(*chosen);
    window_.ElementChanged(selected);
}

void CLabelContentDlg::OnBnClickedChoosePackingList() {
    const std::optional<QString> path =
        lk::userDialogs().openFile(this, kPackingListFilter, lk::fileDialogFolder(window_.m_lastPackingListFolder));
    if (!path) return;
    // As with pictures, the folder is remembered before the list is read, so a refused list still
    // keeps it.
    window_.m_lastPackingListFolder = QFileInfo(*path).absolutePath();
    // A refused list keeps the one before; the refusal, naming the row, is
    // said in a message box. A spreadsheet is still being read here.
    window_.LoadPackingList(*path);
    // While a spreadsheet is read, ShowElements would turn the buttons back on, so the window
    // shows the outcome when the worker is done.
    if (window_.m_work.running() != WorkOwner::Work::PackingList) ShowElements();
}

void CLabelContentDlg::OnBnClickedClearPackingList() {
    window_.ClearPackingList();
    ShowElements();
}

void CLabelContentDlg::OnBnClickedPaper() {
    // A blank label has a paper of its own shape; a design may leave the
    // paper to the print dialog.
    CPaperDlg choose(this, window_.m_mark.paper, !window_.m_blankLabel);
    if (choose.runModal() != lk::kIdOk) return;
    // Only OK applies the choice.
    window_.SetPaper(choose.m_paper);
}

// Forwards to the window's own handler, so both buttons do the same.
void CLabelContentDlg::OnBnClickedNewBlankMark() { window_.OnBnClickedNewBlankMark(); }

void CLabelContentDlg::OnBnClickedOpenMark() {
    window_.OpenMark();
    // Opening a mark may start reading a packing list; the dialog then waits for the window rather
    // than refreshing now.
    if (window_.m_work.running() != WorkOwner::Work::PackingList) ShowElements();
}

void CLabelContentDlg::OnBnClickedSaveMark() { window_.SaveMark(); }

// Hiding keeps the dialog and its registration in the window, so it can be shown again.
void CLabelContentDlg::OnBnClickedClose() { hide(); }
