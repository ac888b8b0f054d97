#pragma once
// Documents as the document tests make them: converted by LibreOffice from
// the flat ODT sources in tests/documents, the colours of their pages, and a
// file that no program opens as a document.

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>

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
