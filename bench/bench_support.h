#pragma once
// What several benchmarks need around the thing they measure: a private
// runtime folder, the one-page .docx of the document benchmarks, a
// photograph-like picture, and the median of their runs and of timed calls.

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// Points XDG_RUNTIME_DIR at a private folder under `work` (owner-only, as
// Qt asks), unless the session already has one. Call before QApplication.
void usePrivateRuntimeFolder(const QString& work);

// Writes `work`/portrait_a4.docx with LibreOffice from the test documents'
// one-page A4 source; false when LibreOffice could not make it.
bool writeOnePageDocx(const QString& work);

// A picture with the texture of a photograph: soft gradients, shapes and
// sensor noise, so its JPEG has a realistic amount of detail to decode.
QImage photographLike(int w, int h);

// The middle value of the runs (the upper one of an even count).
double median(std::vector<double> runs);

// The median time of `runs` calls of f, in milliseconds.
double medianMs(int runs, const std::function<void()>& f);
