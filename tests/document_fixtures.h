#pragma once
// Documents as the document tests make them: converted by LibreOffice from
// the flat ODT sources in tests/documents, the colours of their pages, a
// file that no program opens as a document, and Office Open XML packages
// written here part by part, for what LibreOffice would never write itself
// (a picture that is only linked, a workbook whose rows share one text).

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Converts the source files with a headless LibreOffice into `filter` (as
// --convert-to takes it), writing into outDir. LibreOffice keeps its profile,
// cache and temporary files in `profile`, which the caller makes beforehand
// and removes afterwards. Whether the conversion ended well (two minutes at
// the most).
bool convertWithLibreOffice(const QString& filter, const QStringList& sources, const QString& outDir,
                            const QString& profile);

// The test documents' page background (yellow) and the bar along its top (black).
bool isPageYellow(QRgb c);
bool isBarBlack(QRgb c);

// 20,000 bytes of noise, the same at every run: a damaged document.
QByteArray documentNoise();

// A zip archive of the entries (name, bytes), stored uncompressed.
QByteArray zipArchive(const std::vector<std::pair<QByteArray, QByteArray>>& entries);

// A .docx of one page: a line of text and one picture that is only linked,
// its relationship naming `target` (file:///…, http://…) with
// TargetMode="External", 8 by 8 cm.
QByteArray docxWithLinkedPicture(const QString& target);

// An .xlsx packing list, "CTN NO." and "PO" with cartons 1 to `rows`, each
// PO cell showing the same shared text; and, when `linkedPicture` is not
// empty, a picture on the sheet that is only linked to that name.
QByteArray packingListXlsx(int rows, const QString& po, const QString& linkedPicture = {});

// A sheet of an .xlsx workbook: its name, whether it is hidden, its rows as
// <sheetData> holds them (<row><c r="A1" …>…</c></row>) and what follows
// them in the worksheet (<mergeCells>…</mergeCells>).
struct XlsxSheet {
    QString name;
    bool hidden = false;
    QByteArray rows;
    QByteArray merges;
};

// A workbook of these sheets as Excel saves it: the first sheet not hidden
// is the one it opens on.
QByteArray workbookXlsx(const std::vector<XlsxSheet>& sheets);
