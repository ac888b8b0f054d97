#pragma once
// The import's worker threads on the window's side: each turns its own copy
// of the request into the page picture and posts WM_IMPORT_DONE to the main
// window, once, whatever happened, with an ImportOutcome as its payload.
// The packing list's worker reads a spreadsheet list (LibreOffice converts
// it, which takes seconds) and posts WM_PACKING_LIST_DONE with a
// PackingListOutcome. A worker that runs out of memory says so and still
// posts its done message.

#include "import_request.h"
#include "packing_list.h"

#include <QRectF>
#include <QString>

#include <memory>

struct ImportOutcome {
    QString pagePicturePath;  // the page picture the import made (empty when there was no cache folder)
    QRectF designRect;        // where the design lies on it, fractions of the page; empty: the whole page
};

void ImageImportWorker(ImportRequestRecord request);
void DocumentImportWorker(ImportRequestRecord request);

// How a list's carton column is found: by the name given (empty: by its
// own name), and with fallBack by its own name when the header lacks the
// one given (packing_list.h).
struct CartonColumnChoice {
    QString name;
    bool fallBack = false;
};

struct PackingListOutcome {
    QString path;                                  // the file, as it was chosen
    std::shared_ptr<const lk::PackingList> list;   // null when refused
    QString error;                                 // the message naming the file; empty when read
    // Refused because its carton column was not found: the table as read,
    // to be read again by the column the clerk chooses among headerCells
    // without reading the file again. Null otherwise.
    std::shared_ptr<const lk::TextTable> table;
    QStringList headerCells;
};

// Whether the list's file is a spreadsheet, which LibreOffice converts
// (read on the worker); a CSV file is read at once.
bool isSpreadsheetListFile(const QString& path);

// Reads the list of a file on the calling thread.
PackingListOutcome ReadPackingListFile(const QString& path, const CartonColumnChoice& column = {});

void PackingListWorker(QString path, CartonColumnChoice column);
