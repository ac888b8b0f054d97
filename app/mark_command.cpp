// Marks in the window: "保存唛头…" (under a name asked for) and Ctrl+S (an
// opened or saved mark into its own file), "打开唛头…" and Ctrl+O, and
// "新建空白唛头…" and Ctrl+N, which starts a mark on a white label of a
// chosen paper.

#include "decimal_text.h"
#include "default_face.h"
#include "file_dialog_folder.h"
#include "font_description.h"
#include "import_request.h"
#include "import_workers.h"
#include "label_content_dlg.h"
#include "larkspan_dlg.h"
#include "mark_file.h"
#include "mark_templates.h"
#include "page_picture_cache.h"
#include "paper_dlg.h"
#include "saved_settings.h"
#include "settings.h"
#include "untrusted_text.h"
#include "user_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <cmath>

namespace {

const QString kMarkFilter = QStringLiteral("唛头文件|*.larkspan||");

// A face the face list holds, or the list's default.
QString listedFace(const QComboBox* faces, const QString& face) {
    if (faces && !face.isEmpty() && faces->findText(face) >= 0) return face;
    return lk::defaultNumberFace(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

}  // namespace

bool CLarkspanDlg::SaveMark() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return false;
    return SaveMarkAs();
}

bool CLarkspanDlg::SaveMarkInPlace() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return false;
    // An opened or saved mark goes back to its own file; a new one asks for a name.
    return m_markPath.isEmpty() || !HasLabel() ? SaveMarkAs() : SaveMarkFile(m_markPath);
}

bool CLarkspanDlg::SaveMarkAs() {
    if (!HasLabel()) {
        lk::showMessage(this, QStringLiteral("请先导入设计文件，再保存唛头"));
        return false;
    }
    // The dialog starts on the open mark's own name, else "唛头".
    const QString name = m_markName.isEmpty() ? QStringLiteral("唛头") : m_markName;
    std::optional<QString> path = lk::userDialogs().saveFile(
        this, kMarkFilter, QDir(lk::fileDialogFolder(m_lastMarkFolder)).filePath(name + QStringLiteral(".larkspan")));
    if (!path) return false;
    m_lastMarkFolder = QFileInfo(*path).absolutePath();
    if (!isMarkFileName(*path)) *path += QStringLiteral(".larkspan");
    return SaveMarkFile(*path);
}

bool CLarkspanDlg::SaveMarkFile(const QString& path) {
    // A design's page picture goes into the mark; a blank label has none.
    QByteArray design;
    if (!m_blankLabel || !m_image.isNull()) {
        QFile picture(ImportRequest.pagePicturePath);
        if (m_image.isNull() || !picture.open(QIODevice::ReadOnly)) {
            lk::showMessage(this, QStringLiteral("无法读取页面图片，唛头没有保存"));
            return false;
        }
        design = picture.readAll();
    }
    TakeNumberLook();
    Mark m = CurrentMark();
    m.designJpeg = design;
    m.designFile.clear();
    if (design.isEmpty()) m.designRect = QRectF();
    // A reprint list and a part-used first sheet belong to one print run:
    // they go into the mark only when the user says so.
    m.startAt = 1;
    if (!m_reprintText.isEmpty() || m_mark.startAt != 1) {
        QStringList asked;
        if (!m_reprintText.isEmpty()) asked.push_back(QStringLiteral("补打箱号“%1”").arg(lk::shownText(m_reprintText)));
        if (m_mark.startAt != 1) asked.push_back(QStringLiteral("从第 %1 个标签开始").arg(m_mark.startAt));
        const QString question = QStringLiteral("是否把%1也保存到唛头文件中？").arg(asked.join(QStringLiteral("和")));
        if (lk::showMessage(this, question, lk::MessageButtons::YesNo) == lk::MessageAnswer::Yes) {
            const lk::CartonListResult reprint = ReprintList(LabelJob());
            if (!reprint.ok()) {
                lk::showMessage(this, reprint.error);
                return false;
            }
            m.reprint = reprint.cartons;
            m.startAt = m_mark.startAt;
        }
    }
    const QString error = writeMarkFile(path, m);
    if (!error.isEmpty()) {
        lk::showMessage(this, QStringLiteral("无法保存唛头文件“%1”：%2").arg(path, error));
        return false;
    }
    m_markName = QFileInfo(path).completeBaseName();
    m_markPath = QFileInfo(path).absoluteFilePath();
    TakeUnmodifiedState();
    return true;
}

void CLarkspanDlg::OpenMark() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return;
    if (!KeepChangesAsked()) return;
    const std::optional<QString> path =
        lk::userDialogs().openFile(this, kMarkFilter, lk::fileDialogFolder(m_lastMarkFolder));
    if (!path) return;
    m_lastMarkFolder = QFileInfo(*path).absolutePath();
    OpenMarkFile(*path);
}

bool CLarkspanDlg::OpenMarkFile(const QString& path) {
    // Everything that can refuse the file is read before anything changes.
    const MarkReadResult read = readMarkFile(path);
    if (!read.ok()) {
        lk::showMessage(this, read.error);
        return false;
    }
    if (read.mark.dataFile.isEmpty()) return ApplyMark(path, read.mark, nullptr);
    // A carton column the mark names must be in the list; without one, the
    // clerk may choose it when the list's own name for it is not known.
    const auto withList = [this, path, mark = read.mark](const PackingListOutcome& read) {
        const PackingListOutcome o = mark.cartonColumn.isEmpty() ? WithCartonColumnChosen(read) : read;
        if (!o.list) {
            lk::showMessage(this, o.error);
            return false;
        }
        Mark opened = mark;
        opened.cartonColumn = o.list->namedCartonColumn();
        return ApplyMark(path, opened, o.list);
    };
    const CartonColumnChoice column{read.mark.cartonColumn, false};
    if (!isSpreadsheetListFile(read.mark.dataFile)) return withList(ReadPackingListFile(read.mark.dataFile, column));
    // A spreadsheet is read on the worker; the mark opens when it is done.
    return ReadPackingListThen(
        read.mark.dataFile, [withList](const PackingListOutcome& o) { withList(o); }, column.name);
}

bool CLarkspanDlg::ApplyMark(const QString& path, const Mark& m, std::shared_ptr<const lk::PackingList> list) {
    if (!m.designJpeg.isEmpty()) {
        if (QImage::fromData(m.designJpeg).isNull()) {
            lk::showMessage(this, QStringLiteral("唛头文件中的设计图片无法读取"));
            return false;
        }
        const PageCacheFolder folder = pageCacheFolder();
        QSaveFile cache(folder.ok() ? folder.filePath() : QString());
        if (!folder.ok() || !QDir().mkpath(folder.path) || !cache.open(QIODevice::WriteOnly) ||
            cache.write(m.designJpeg) != m.designJpeg.size() || !cache.commit() ||
            !writeDesignRect(folder.filePath(), m.designRect)) {
            lk::showMessage(this, QStringLiteral("无法缓存图像文件，唛头没有打开"));
            return false;
        }
        ImportRequest.pagePicturePath = folder.filePath();
        if (!m_image.isNull()) m_image.destroy();
        m_image.load(ImportRequest.pagePicturePath);
    } else if (!m.hasDesign()) {
        // A blank label of the mark's paper.
        if (!m_image.isNull()) m_image.destroy();
    }

    // The mark as it is, the window's part of it aside: its design stays in
    // the page picture, its reprint list is typed, its range is in the lists.
    m_mark = m;
    m_mark.designJpeg.clear();
    m_mark.designFile.clear();
    m_mark.reprint.clear();
    m_blankLabel = !m.hasDesign();
    // Each face of a number or a text one the face list holds.
    for (LabelElement& e : m_mark.elements) {
        if (NumberElement* n = std::get_if<NumberElement>(&e)) n->fontFace = listedFace(m_comboFont, n->fontFace);
        else if (TextElement* t = std::get_if<TextElement>(&e)) t->fontFace = listedFace(m_comboFont, t->fontFace);
    }
    SetLabelsPerSheet(m.perSheet);
    m_reprintText = lk::cartonListText(m.reprint);
    m_packingList = list;
    m_packingListPath = list ? m.dataFile : QString();
    // A mark saved with part of its list keeps that part; one saved with the
    // start range (1 to 10) and a list prints the list whole.
    const SavedSettings start;
    const bool startRange = m.from == start.firstNumber && m.to == start.lastNumber;
    if (m.cartonsGiven && !(list && startRange)) FillRangeLists(m.from, m.to);
    else if (list) FillRangeLists(list->smallestCarton(), list->largestCarton());
    else FillRangeLists(1, 1);
    m_numberText = FirstNumberText();
    m_selectedElement = NumberIndex();
    ShowSelectedLook();
    if (const NumberElement* n = Number()) MeasureNumberText(n->fontFace, m_numberText, n->size);
    invalidateAll(true);
    // A design file is imported as 导入文件 would: the rest is in place already.
    ++m_designSerial;
    const bool importing = m.designJpeg.isEmpty() && !m.designFile.isEmpty();
    if (importing) StartImport(m.designFile);
    m_markName = QFileInfo(path).completeBaseName();
    m_markPath = QFileInfo(path).absoluteFilePath();
    if (m_contentDlg) m_contentDlg->ShowElements();
    // The mark as opened is the unchanged one; with its design still being
    // imported, once the design is in.
    TakeUnmodifiedState();
    m_unmodifiedAfterImport = importing;
    UpdatePrintStatus();
    return true;
}

void CLarkspanDlg::OnBnClickedNewBlankMark() {
    if (!isControlEnabled(ctl::kNewBlankMark) || m_work.busy() || InPreviewMode()) return;
    if (!KeepChangesAsked()) return;
    CPaperDlg choose(this, m_mark.paper.value_or(*paperFromText(QStringLiteral("100x150mm"))), false,
                     shippedMarkTemplates());
    choose.setWindowTitle(QStringLiteral("新建空白唛头"));
    if (choose.runModal() != lk::kIdOk) return;
    if (!choose.m_template.isEmpty()) NewMarkFromTemplate(choose.m_template);
    else if (choose.m_paper) NewBlankMark(*choose.m_paper);
}

bool CLarkspanDlg::NewMarkFromTemplate(const QString& path) {
    const MarkReadResult read = readMarkFile(path);
    if (!read.ok()) {
        lk::showMessage(this, read.error);
        return false;
    }
    if (!ApplyMark(path, read.mark, nullptr)) return false;
    // A new mark: saved under a name of its own, never over the template,
    // and with a run of its own.
    StartCleanRun();
    m_markName.clear();
    m_markPath.clear();
    invalidateAll(true);
    if (m_contentDlg) m_contentDlg->ShowElements();
    TakeUnmodifiedState();
    UpdatePrintStatus();
    return true;
}

void CLarkspanDlg::NewBlankMark(const LabelPaper& paper) {
    // A new mark: no design, no element but the number where it stands at
    // start, in the look the controls show; the number's format and the
    // label stock stay. The packing list, the range and the printer are
    // another order's: a new mark starts without them (StartCleanRun).
    TakeNumberLook();
    NumberElement number;
    if (const NumberElement* n = Number()) {
        number.fontFace = n->fontFace;
        number.size = n->size;
        number.textDirection = n->textDirection;
        number.fontColor = n->fontColor;
    } else {
        number.fontFace = controlText(ctl::kFontFace);
        number.size = decimalToInt(controlText(ctl::kFontSize));
    }
    if (!m_image.isNull()) m_image.destroy();
    m_mark.designJpeg.clear();
    m_mark.designFile.clear();
    m_mark.designRect = QRectF();
    m_mark.designOnly = false;
    m_mark.paper = paper;
    m_mark.elements = {number};
    StartCleanRun();
    m_blankLabel = true;
    m_markName.clear();
    m_markPath.clear();
    ++m_designSerial;
    m_selectedElement = 0;
    ShowSelectedLook();
    MeasureNumberText(number.fontFace, m_numberText, number.size);
    invalidateAll(true);
    if (m_contentDlg) m_contentDlg->ShowElements();
    // A fresh start: unchanged until something is added or changed.
    TakeUnmodifiedState();
    UpdatePrintStatus();
}

void CLarkspanDlg::StartCleanRun() {
    // Another order's list could print its weights on this order's labels.
    m_packingList.reset();
    m_packingListPath.clear();
    m_mark.cartonColumn.clear();
    m_mark.dataFile.clear();
    m_reprintText.clear();
    m_mark.startAt = 1;
    m_mark.printer = LabelPrinter{};
    const SavedSettings start;
    FillRangeLists(start.firstNumber, start.lastNumber);
    m_numberText = FirstNumberText();
}

void CLarkspanDlg::SetPaper(const std::optional<LabelPaper>& paper) {
    // A blank label has a paper; a design may leave it to the printer.
    if (m_blankLabel && !paper) return;
    m_mark.paper = paper;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    if (m_contentDlg) m_contentDlg->ShowElements();
    UpdatePrintStatus();
}

Mark CLarkspanDlg::DocumentState() const {
    Mark m = CurrentMark();
    // The size the controls show is the number's, as the next paint takes it.
    const int look = LookElement();
    if (NumberElement* n = look >= 0 ? std::get_if<NumberElement>(&m.elements[static_cast<std::size_t>(look)]) : nullptr) {
        if (m_comboSize && m_comboSize->currentIndex() >= 0) n->size = decimalToInt(m_comboSize->currentText());
    }
    return m;
}

bool CLarkspanDlg::IsMarkModified() const {
    // Without a design or a blank label there is no mark to save.
    if (!HasLabel()) return false;
    // The program's first use stays as it always was: a design imported
    // with the number alone on it, no mark file and no packing list, is a
    // print set up, not a mark to lose, and quitting asks only whether to quit.
    const bool numberAlone = m_mark.elements.size() == 1 && std::holds_alternative<NumberElement>(m_mark.elements[0]);
    if (numberAlone && !m_blankLabel && m_markPath.isEmpty() && !m_packingList) return false;
    return m_designSerial != m_unmodifiedDesignSerial || m_blankLabel != m_unmodifiedBlankLabel ||
           DocumentState() != m_unmodifiedMark;
}

void CLarkspanDlg::TakeUnmodifiedState() {
    m_unmodifiedMark = DocumentState();
    m_unmodifiedDesignSerial = m_designSerial;
    m_unmodifiedBlankLabel = m_blankLabel;
    m_unmodifiedAfterImport = false;
}

bool CLarkspanDlg::KeepChangesAsked() {
    if (!IsMarkModified()) return true;
    switch (lk::showMessage(this, QStringLiteral("唛头已修改，是否保存？"), lk::MessageButtons::SaveDiscardCancel)) {
    case lk::MessageAnswer::Discard:
        return true;
    case lk::MessageAnswer::Save:
        if (m_work.busy()) {
            lk::showMessage(this, QStringLiteral("正在打印或导入，请完成后再保存唛头"));
            return false;
        }
        // The open mark's own file, else a name asked for; a cancelled or
        // failed save keeps everything where it is.
        return m_markPath.isEmpty() ? SaveMarkAs() : SaveMarkFile(m_markPath);
    default:
        return false;
    }
}

QString CLarkspanDlg::PdfMarkName() const { return IsMarkModified() ? QString() : m_markName; }
