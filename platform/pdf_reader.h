#pragma once
// The PDF reader module (pdf_reader_calls.h), loaded the first time a PDF
// page is read. It is found beside the program: in the build folder as in
// an installation, where it lies at the same place relative to the program.

#include <QString>

namespace lk {

struct PdfReaderCalls;

// The reader's calls, loaded on the first call from any thread and kept for
// the rest of the program. Null when the module cannot be loaded, with
// *error (when given) saying why in the user's words, on this call and every
// later one.
const PdfReaderCalls* pdfReader(QString* error = nullptr);

// The module's file for this program.
QString pdfReaderModulePath();

// Loads the module of that file, each time it is called; pdfReader() loads
// pdfReaderModulePath() once. Null, with the reason in *error, when it cannot
// be loaded, lacks the entry point or is of another version. The module
// stays loaded.
const PdfReaderCalls* loadPdfReader(const QString& path, QString* error);

}  // namespace lk
