#pragma once
// "Word.Application": the word-processor automation server that document
// import drives, answering the calls the conversion makes with LibreOffice
// headless underneath. Opening a document converts it to PDF in a private
// LibreOffice profile and temporary folder of its own, bounded by a time
// limit, without network, with macros off and linked content (pictures
// linked by file:// or http:// names) left unloaded: a document from a
// stranger reads nothing but itself. The page metafile it hands over is a
// one-page PDF. Closing the
// document and quitting remove every temporary file and end every process.
// The server counts as not registered when no soffice is found on PATH.

#include <QString>

namespace lk {

inline const QString kWordProgId = QStringLiteral("Word.Application");

// Registers the server under "Word.Application" unless another server is
// registered under that name already.
void installWordServer();

// The longest a conversion may take before LibreOffice is killed and the
// open fails (default two minutes).
void setWordConversionTimeout(int milliseconds);

// Temporary folders of servers that have not quit yet (for tests).
int openWordServerFolders();

// For every way the program ends: ends every running conversion's
// LibreOffice process group and removes every server's temporary folder
// (the copy of the user's document and its PDF among them), waiting until
// both are gone. From then on no conversion starts: a worker still inside
// one sees it fail. Callable from any thread at any time, also from the
// user-interface thread while a worker waits for LibreOffice.
void abandonWordConversions();

// The checks made before converting: what kind of document a file is.
enum class WordFileKind { Missing, Unreadable, Empty, TooLarge, OpenXml, Binary, Encrypted, Unknown };
WordFileKind classifyWordFile(const QString& path);

}  // namespace lk
