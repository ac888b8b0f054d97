// Saving and opening mark files (唛头文件) in the window: "保存唛头…" and
// Ctrl+S, "打开唛头…" and Ctrl+O.

#include "decimal_text.h"
#include "default_face.h"
#include "file_dialog_folder.h"
#include "font_description.h"
#include "import_request.h"
#include "import_workers.h"
#include "larkspan_dlg.h"
#include "mark_file.h"
#include "page_picture_cache.h"
#include "settings.h"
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

void CLarkspanDlg::SaveMark() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return;
    if (m_image.isNull()) {
        lk::showMessage(this, QStringLiteral("请先导入设计文件，再保存唛头"));
        return;
    }
    std::optional<QString> path = lk::userDialogs().saveFile(
        this, kMarkFilter, QDir(lk::fileDialogFolder(m_lastMarkFolder)).filePath(QStringLiteral("唛头.larkspan")));
    if (!path) return;
    m_lastMarkFolder = QFileInfo(*path).absolutePath();
    if (!isMarkFileName(*path)) *path += QStringLiteral(".larkspan");
    SaveMarkFile(*path);
}

bool CLarkspanDlg::SaveMarkFile(const QString& path) {
    QFile picture(ImportRequest.pagePicturePath);
    if (m_image.isNull() || !picture.open(QIODevice::ReadOnly)) {
        lk::showMessage(this, QStringLiteral("无法读取页面图片，唛头没有保存"));
        return false;
    }
    TakeNumberLook();
    Mark m = CurrentMark();
    m.designJpeg = picture.readAll();
    // A reprint list and a part-used first sheet belong to one print run:
    // they go into the mark only when the user says so.
    m.startAt = 1;
    if (!m_reprintText.isEmpty() || m_startAt != 1) {
        QStringList asked;
        if (!m_reprintText.isEmpty()) asked.push_back(QStringLiteral("补打箱号“%1”").arg(m_reprintText));
        if (m_startAt != 1) asked.push_back(QStringLiteral("从第 %1 个标签开始").arg(m_startAt));
        const QString question = QStringLiteral("是否把%1也保存到唛头文件中？").arg(asked.join(QStringLiteral("和")));
        if (lk::showMessage(this, question, lk::MessageButtons::YesNo) == lk::MessageAnswer::Yes) {
            const lk::CartonListResult reprint = ReprintList(LabelJob());
            if (!reprint.ok()) {
                lk::showMessage(this, reprint.error);
                return false;
            }
            m.reprint = reprint.cartons;
            m.startAt = m_startAt;
        }
    }
    const QString error = writeMarkFile(path, m);
    if (!error.isEmpty()) {
        lk::showMessage(this, QStringLiteral("无法保存唛头文件“%1”：%2").arg(path, error));
        return false;
    }
    m_markName = QFileInfo(path).completeBaseName();
    return true;
}

void CLarkspanDlg::OpenMark() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return;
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
    // The window shows a design with one number, its texts and barcodes.
    Mark shown = read.mark;
    shown.cartonsGiven = true;
    shown.printer = LabelPrinter();  // the window holds its printer
    if (markFileVersion(shown) != 1) {
        lk::showMessage(this, QStringLiteral("这个唛头有窗口还不能显示的内容（空白标签、纸张、多个箱号或没有箱号、"
                                             "直线、方框、椭圆或图片），请用 larkspan-print 打印"));
        return false;
    }
    if (read.mark.dataFile.isEmpty()) return ApplyMark(path, read.mark, nullptr);
    const auto withList = [this, path, mark = read.mark](const PackingListOutcome& o) {
        if (!o.list) {
            lk::showMessage(this, o.error);
            return false;
        }
        return ApplyMark(path, mark, o.list);
    };
    if (!isSpreadsheetListFile(read.mark.dataFile)) return withList(ReadPackingListFile(read.mark.dataFile));
    // A spreadsheet is read on the worker; the mark opens when it is done.
    return ReadPackingListThen(read.mark.dataFile, [withList](const PackingListOutcome& o) { withList(o); });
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
        m_designRect = m.designRect;
        if (!m_image.isNull()) m_image.destroy();
        m_image.load(ImportRequest.pagePicturePath);
    }

    // The number's look and place, the format, the calibration, the sheet.
    const NumberElement& number = std::get<NumberElement>(m.elements.front());
    m_selectedElement = 0;
    g_fontFace = listedFace(m_comboFont, number.fontFace);
    g_fontSize = number.size;
    g_textDirection = number.textDirection;
    g_fontColor = number.fontColor;
    m_numberFormat = m.numberFormat;
    m_offsetXmm = m.offsetXmm;
    m_offsetYmm = m.offsetYmm;
    SetLabelsPerSheet(m.perSheet);
    m_cutLines = m.cutLines;
    m_keepProportions = m.keepProportions;
    m_designOnly = m.designOnly;
    m_reprintText = lk::cartonListText(m.reprint);
    m_startAt = m.startAt;
    m_printer = m.printer;
    m_numberRect.left = static_cast<int>(std::lround(number.xRatio * m_previewWidth));
    m_numberRect.top = static_cast<int>(std::lround(number.yRatio * m_previewHeight));
    // The texts, each in a face the face list holds, and the barcodes.
    m_texts.clear();
    m_barcodes.clear();
    for (const LabelElement& e : m.elements) {
        if (const TextElement* t = std::get_if<TextElement>(&e)) {
            TextElement text = *t;
            text.fontFace = listedFace(m_comboFont, t->fontFace);
            m_texts.push_back(text);
        } else if (const BarcodeElement* b = std::get_if<BarcodeElement>(&e)) {
            m_barcodes.push_back(*b);
        }
    }
    m_packingList = list;
    m_packingListPath = list ? m.dataFile : QString();
    if (m.cartonsGiven) FillRangeLists(m.from, m.to);
    else if (list) FillRangeLists(list->smallestCarton(), list->largestCarton());
    else FillRangeLists(1, 1);
    ShowSelectedLook();
    g_numberText = FirstNumberText();
    MeasureNumberText(g_fontFace, g_numberText, g_fontSize);
    m_numberRect = NumberRectAt(m_numberRect.left, m_numberRect.top);
    invalidateAll(true);
    // A design file is imported as 导入文件 would: the rest is in place already.
    if (m.designJpeg.isEmpty()) StartImport(m.designFile);
    m_markName = QFileInfo(path).completeBaseName();
    return true;
}
