// The import command and its completion.

#include "busy_notice.h"
#include "file_dialog_folder.h"
#include "import_request.h"
#include "import_workers.h"
#include "larkspan_dlg.h"
#include "page_picture_cache.h"
#include "user_dialogs.h"
#include "worker_thread.h"

#include <QFile>
#include <QFileInfo>

namespace {

// One filter entry; the last three patterns have no dot, so they also take
// names that merely end in those letters.
const QString kImportFilter = QStringLiteral("文件(*.jpg; *.bmp;*.png;*.doc;*.docx)|*.jpg; *.bmp;*png;*doc;*docx||");

QString cacheFolderMessage(PageCacheFolder::Status status) {
    return status == PageCacheFolder::Status::TooLong
               ? QStringLiteral("当前目录路径过长，无法缓存图像文件，请将程序放在较短的路径下运行！")
               : QStringLiteral("无法读取当前目录，无法缓存图像文件！");
}

enum class ImportKind { Picture, Document, Unsupported };

// The kind of file by the end of its name, in any case, as the dialog's
// filter lists them: "Design.Png", "photo.JPEG" and "mark.DOCX" are taken
// like their lower-case names. The endings need no dot, as the filter's
// patterns do not; "ocx" takes ".docx".
ImportKind importKind(const QString& path) {
    for (const char* e : {"jpg", "jpeg", "png", "bmp"})
        if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return ImportKind::Picture;
    for (const char* e : {"doc", "ocx"})
        if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return ImportKind::Document;
    return ImportKind::Unsupported;
}

QString unsupportedFileTypeMessage() {
    return QStringLiteral("不支持的文件类型：请选择 JPG、PNG、BMP 图片或 DOC、DOCX 文档");
}

}  // namespace

void CLarkspanDlg::OnBnClickedImportFile() {
    // One piece of work at a time: the button is disabled while an import or
    // a print runs, and a command arriving anyway is ignored.
    if (!isControlEnabled(ctl::kImportFile) || m_work.busy()) return;

    const std::optional<QString> chosen =
        lk::userDialogs().openFile(this, kImportFilter, lk::fileDialogFolder(m_lastImportFolder));
    if (!chosen) return;
    // The next import opens where this one was chosen.
    m_lastImportFolder = QFileInfo(*chosen).absolutePath();
    // Another design: the PDF files are no longer named after a mark.
    m_markName.clear();
    m_markPath.clear();
    StartImport(*chosen);
}

void CLarkspanDlg::StartImport(const QString& path) {
    if (m_work.busy()) return;

    // A file that cannot be imported is refused before anything is thrown
    // away: the design shown and its page picture stay.
    const ImportKind kind = importKind(path);
    if (kind == ImportKind::Unsupported) {
        lk::showMessage(this, unsupportedFileTypeMessage());
        return;
    }

    // The cache is found after the file dialog has closed. A folder path that
    // does not fit is refused before anything changes.
    const PageCacheFolder folder = pageCacheFolder();
    if (!folder.ok()) {
        lk::showMessage(this, cacheFolderMessage(folder.status));
        return;
    }
    if (QFileInfo(folder.path).isDir()) removePagePicture(folder.filePath());

    if (!m_image.isNull()) m_image.destroy();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);

    m_work.start(WorkOwner::Work::Import);
    StartBusyNotice(*this);
    // The worker gets its own copy of the request.
    if (kind == ImportKind::Picture) {
        ImportRequest.imagePath = path;
        lk::startWorker([request = ImportRequest] { ImageImportWorker(request); });
        return;
    }
    const QString converter = controlText(ctl::kConverter);
    if (converter == QLatin1String("WPS")) ImportRequest.converter = 1;
    else if (converter == QLatin1String("MS Office")) ImportRequest.converter = 0;
    ImportRequest.documentPath = path;
    lk::startWorker([request = ImportRequest] { DocumentImportWorker(request); });
}

long CLarkspanDlg::OnImportDone(const lk::WindowMessage& m) {
    StopBusyNotice(*this);
    // The page picture's path comes with the message: the worker's thread
    // has ended its part, and nothing it wrote is read here.
    m_mark.designRect = QRectF();
    if (const auto* outcome = std::any_cast<ImportOutcome>(&m.payload)) {
        ImportRequest.pagePicturePath = outcome->pagePicturePath;
        m_mark.designRect = outcome->designRect;
    }
    if (!m_image.isNull()) m_image.destroy();
    m_image.load(ImportRequest.pagePicturePath);
    // The design takes the place of a blank label.
    if (!m_image.isNull()) m_blankLabel = false;
    ++m_designSerial;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    // A new design starts with the number selected.
    if (m_selectedElement != NumberIndex()) SelectElement(NumberIndex());
    // The import is over: the next piece of work may start.
    m_work.finish(WorkOwner::Work::Import);
    // A mark opened with a design file is unchanged once its design is in.
    if (m_unmodifiedAfterImport) TakeUnmodifiedState();
    return 0;
}
