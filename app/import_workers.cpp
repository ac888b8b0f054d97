/*
 * Runs the import and packing-list work off the user-interface thread and hands each result to the
 * main window as a posted message. Each import worker takes its request by value, calls the page
 * importer, and posts WM_IMPORT_DONE with an ImportOutcome. ReadPackingListFile reads a table file
 * and builds a packing list from it by the chosen carton column, gathering either the list or an
 * error that names the file. PackingListWorker only posts that outcome with WM_PACKING_LIST_DONE.
 */
#include "import_workers.h"

#include "document_import_worker.h"
#include "image_import_worker.h"
#include "larkspan_dlg.h"
#include "spreadsheet_table.h"
#include "untrusted_text.h"
#include "user_dialogs.h"
#include "window_handle.h"

#include <QFileInfo>

#include <new>

namespace {

// Prefix of every out-of-memory message; each caller appends what was not done.
const QString kOutOfMemory = QStringLiteral("内存不足，");

}  // namespace

void ImageImportWorker(ImportRequestRecord request) {
    ImportOutcome outcome;
    try {
        const PicturePageImport page = ImportPicturePage(request.imagePath);
        outcome = ImportOutcome{page.pagePicturePath, page.designRect};
    } catch (const std::bad_alloc&) {
        lk::showMainWindowMessage(kOutOfMemory + QStringLiteral("图片没有导入"));
    }
    // Posted after the catch, so a failed import still reports done, with a default-constructed,
    // empty outcome.
    lk::postToMainWindow(WM_IMPORT_DONE, 0, 0, outcome);
}

void DocumentImportWorker(ImportRequestRecord request) {
    ImportOutcome outcome;
    try {
        outcome.pagePicturePath = ImportDocumentPage(request.documentPath, request.converter);
    } catch (const std::bad_alloc&) {
        lk::showMainWindowMessage(kOutOfMemory + QStringLiteral("文档没有导入"));
    }
    lk::postToMainWindow(WM_IMPORT_DONE, 0, 0, outcome);
}

bool isSpreadsheetListFile(const QString& path) {
    // A table file counts as a spreadsheet unless its suffix is csv in any letter case, so
    // "LIST.CSV" gives false.
    return lk::isTableFileName(path) && QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) != 0;
}

PackingListOutcome ReadPackingListFile(const QString& path, const CartonColumnChoice& column) {
    PackingListOutcome outcome;
    outcome.path = path;
    // A mark file from a stranger names the list: its name is quoted short.
    const QString subject = QStringLiteral("装箱单“") + lk::shownText(path) + QStringLiteral("”：");
    try {
        lk::TableFileResult table = lk::readTableFile(path);
        if (!table.ok()) {
            outcome.error = subject + table.error;
            return outcome;
        }
        lk::PackingListResult list = lk::PackingList::fromTable(table.table, column.name, column.fallBack);
        if (!list.ok()) {
            outcome.error = subject + list.error;
            if (!list.headerCells.isEmpty()) {
                // The table is kept only when the header cells were found, so the column can be
                // chosen again without another read.
                outcome.table = std::make_shared<const lk::TextTable>(std::move(table.table));
                outcome.headerCells = std::move(list.headerCells);
            }
            return outcome;
        }
        outcome.list = std::make_shared<const lk::PackingList>(std::move(list.list));
    } catch (const std::bad_alloc&) {
        // Drops any list already built, so the outcome carries the error and no list.
        outcome.list.reset();
        outcome.error = subject + kOutOfMemory + QStringLiteral("没有读入");
    }
    return outcome;
}

void PackingListWorker(QString path, CartonColumnChoice column) {
    lk::postToMainWindow(WM_PACKING_LIST_DONE, 0, 0, ReadPackingListFile(path, column));
}
