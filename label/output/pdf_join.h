#pragma once
// Joins PDF documents that this program's own PDF writer (Qt's) has just
// written, one after another, into one document: a long job drawn on
// several threads, each thread its own document of a run of the sheets.
//
// The joined file has the first document's information and catalogue, one
// page tree whose pages are every document's pages in order, and every
// other object of every document, renumbered (each document's numbers moved
// past the ones before it). A picture that an earlier document already
// holds byte for byte (the logo on every label) is kept once, and the later
// pages use the earlier one.
//
// The reader is strict: it takes the writer's output exactly as the writer
// lays it out (a cross-reference table that matches the objects, each
// object where the table says, streams whose length is what their
// dictionary says), and refuses anything else with a message. It is not a
// reader of PDF files in general.

#include <QString>
#include <QStringList>

// Writes the documents at `pieces`, joined, to the file at `path` (made or
// replaced). False, with the reason in `error`, when a document is not what
// the writer makes or the file cannot be written; the file is then
// incomplete.
bool joinPdfFiles(const QStringList& pieces, const QString& path, QString* error);
