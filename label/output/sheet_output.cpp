#include "sheet_output.h"

#include "fast_deflate.h"
#include "label_render.h"
#include "pdf_join.h"
#include "picture.h"
#include "sheet_layout.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Draws the sheets [first, end) of the run, the first on the current page;
// `after` runs after each with the sheet's index and true ends the drawing
// there. False when a new page could not be started or `after` ended it.
bool drawSheetRange(QPainter& p, QPagedPaintDevice& device, QSize sheet, int dpi, const LabelCanvas& canvas,
                    const PrintJobRecord& job, const LabelRun& run, long long first, long long end,
                    const std::function<bool(long long k)>& after) {
    const LabelStyle style = labelStyle(job, canvas.size.width(), canvas.size.height());
    // Calibration moves everything on the sheet, picture and elements alike.
    const QPoint offset = sheetOffset(job, dpi);
    const SheetLook look = sheetLook(job);
    bool pagesOk = true;
    for (long long k = first; k < end; ++k) {
        if (k > first && !device.newPage()) pagesOk = false;
        p.save();
        p.translate(offset);  // no move at all without calibration
        drawSheet(p, canvas, sheet, job.labelsPerSheet, style, run.sheet(k), look);
        p.restore();
        if (after && after(k)) return false;
    }
    return pagesOk;
}

}  // namespace

bool drawSheets(QPainter& p, QPagedPaintDevice& device, QSize sheet, int dpi, const LabelCanvas& canvas,
                const PrintJobRecord& job, const SheetProgress& sheetDrawn, const SheetStop& stop) {
    const LabelRun run(job);
    const long long sheets = run.sheets();
    return drawSheetRange(p, device, sheet, dpi, canvas, job, run, 0, sheets, [&](long long k) {
        if (sheetDrawn) sheetDrawn(k + 1, sheets);
        return k + 1 < sheets && stop && stop();
    });
}

SheetPaper sheetPaper(QSizeF mm) {
    SheetPaper paper;
    paper.layout = QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                               QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    return paper;
}

namespace {

// How one document's drawing ended.
enum class Drawn { NotStarted, Complete, Failed, Stopped };

// One PDF document of the sheets [first, end) written to `out`: `begun`
// runs once it has started, `after` after each sheet (true ends the
// drawing there).
Drawn writeDocument(QIODevice& out, const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                    const LabelRun& run, long long first, long long end, const std::function<bool(long long k)>& after,
                    const std::function<void()>& begun) {
    // Every page's stream is packed at zlib's fastest level.
    lk::FastDeflate fastStreams;
    QPdfWriter writer(&out);
    writer.setTitle(kPrintDocumentName);
    writer.setResolution(paper.dpi);
    writer.setPageLayout(paper.layout);
    QPainter p;
    if (!p.begin(&writer)) return Drawn::NotStarted;
    if (begun) begun();
    bool stopped = false;
    bool drawn = drawSheetRange(p, writer, QSize(writer.width(), writer.height()), writer.resolution(), canvas, job,
                                run, first, end, [&](long long k) { return stopped = after && after(k); });
    drawn = p.end() && drawn;
    if (stopped) return Drawn::Stopped;
    return drawn ? Drawn::Complete : Drawn::Failed;
}

// The job's sheets drawn by `count` threads, each into a document of its own
// in `folder`, then joined into `out`. NotStarted, having drawn nothing,
// when the folder cannot take the documents.
SheetsWritten writeInParallel(QFile& out, int count, const QString& folder, const SheetPaper& paper,
                              const LabelCanvas& canvas, const PrintJobRecord& job, const SheetProgress& sheetDrawn,
                              const SheetStop& stop, const std::function<void()>& begun, QString* error) {
    const LabelRun run(job);
    const long long sheets = run.sheets();
    std::vector<std::unique_ptr<QTemporaryFile>> pieces;
    for (int i = 0; i < count; ++i) {
        pieces.push_back(std::make_unique<QTemporaryFile>(folder + QStringLiteral("/sheets-XXXXXX.pdf")));
        if (!pieces.back()->open()) return SheetsWritten::NotStarted;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    std::atomic<long long> drawn = 0;
    std::atomic<bool> cancel = false;
    std::vector<Drawn> outcomes(static_cast<std::size_t>(count), Drawn::NotStarted);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SheetShare share = sheetShare(sheets, count, i);
        const long long first = share.first;
        const long long end = share.end;
        try {
            workers.emplace_back([&, i, first, end] {
                QTemporaryFile& file = *pieces[static_cast<std::size_t>(i)];
                Drawn outcome = Drawn::Failed;
                try {
                    outcome = writeDocument(
                        file, paper, canvas, job, run, first, end,
                        [&](long long) {
                            ++drawn;
                            return cancel.load();
                        },
                        [&] {
                            const std::lock_guard lock(mutex);
                            ++started;
                            changed.notify_all();
                        });
                } catch (...) {
                    // Out of memory on this thread: the job fails, the others stop.
                    outcome = Drawn::Failed;
                }
                if (outcome == Drawn::Complete && (!file.flush() || file.error() != QFileDevice::NoError))
                    outcome = Drawn::Failed;
                if (outcome != Drawn::Complete) cancel = true;
                const std::lock_guard lock(mutex);
                outcomes[static_cast<std::size_t>(i)] = outcome;
                ++finished;
                changed.notify_all();
            });
        } catch (...) {
            // A thread that cannot start (no room for its stack) is a lack
            // of memory: the threads started stop, and the run ends as when
            // any other allocation fails, not with threads left running.
            cancel = true;
            for (std::thread& worker : workers) worker.join();
            throw std::bad_alloc();
        }
    }
    bool stopped = false;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started + finished >= count; });
        const bool allStarted = started == count;
        lock.unlock();
        if (allStarted && begun) begun();
        lock.lock();
        long long reported = 0;
        while (finished < count) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            const long long now = drawn.load();
            lock.unlock();
            if (now > reported && now < sheets) {
                reported = now;
                if (sheetDrawn) sheetDrawn(now, sheets);
                if (!stopped && stop && stop()) {
                    stopped = true;
                    cancel = true;
                }
            }
            lock.lock();
        }
    }
    for (std::thread& worker : workers) worker.join();
    if (std::find(outcomes.begin(), outcomes.end(), Drawn::NotStarted) != outcomes.end() && started == 0)
        return SheetsWritten::NotStarted;
    // A stop asked for while the last sheets were drawn is heeded before
    // the documents are joined.
    if (!stopped && stop && std::find(outcomes.begin(), outcomes.end(), Drawn::Failed) == outcomes.end())
        stopped = stop();
    if (stopped) return SheetsWritten::Stopped;
    if (std::any_of(outcomes.begin(), outcomes.end(), [](Drawn d) { return d != Drawn::Complete; }))
        return SheetsWritten::Failed;
    if (sheetDrawn) sheetDrawn(sheets, sheets);
    QStringList paths;
    for (const auto& piece : pieces) {
        paths << piece->fileName();
        piece->close();
    }
    out.close();
    QString why;
    if (!joinPdfFiles(paths, out.fileName(), &why)) {
        if (error) *error = why;
        return SheetsWritten::Failed;
    }
    return completePdfFile(out.fileName()) ? SheetsWritten::Complete : SheetsWritten::Failed;
}

}  // namespace

SheetsWritten writeSheetsPdf(const QString& path, const SheetPaper& paper, const LabelCanvas& canvas,
                             const PrintJobRecord& job, const SheetProgress& sheetDrawn, const SheetStop& stop,
                             const std::function<void()>& begun, const PdfThreads& threads, QString* error) {
    const long long sheets = sheetCount(job);
    if (sheets == 0) {
        if (begun) begun();
        return SheetsWritten::Complete;
    }
    // The file is opened here, so that every write's outcome is known: a
    // device written to directly (which cannot be read back) fails or not
    // by its writes alone.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return SheetsWritten::NotStarted;
    const int count = pdfDrawingThreads(QFileInfo(path).isFile(), sheets, threads);
    if (count > 1) {
        const SheetsWritten written =
            writeInParallel(out, count, threads.folder, paper, canvas, job, sheetDrawn, stop, begun, error);
        if (written != SheetsWritten::NotStarted) return written;
        // The folder took no document: on this thread alone, as one.
    }
    const LabelRun run(job);
    bool stopped = false;
    const Drawn drawn = writeDocument(
        out, paper, canvas, job, run, 0, sheets,
        [&](long long k) {
            if (sheetDrawn) sheetDrawn(k + 1, sheets);
            return stopped = k + 1 < sheets && stop && stop();
        },
        begun);
    if (drawn == Drawn::NotStarted) return SheetsWritten::NotStarted;
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (drawn == Drawn::Stopped) return SheetsWritten::Stopped;
    if (drawn != Drawn::Complete || !written) return SheetsWritten::Failed;
    return !QFileInfo(path).isFile() || completePdfFile(path) ? SheetsWritten::Complete : SheetsWritten::Failed;
}

int pdfDrawingThreads(bool regularFile, long long sheets, const PdfThreads& threads) {
    const long long count = std::min<long long>(threads.threads, threads.sheetsEach > 0 ? sheets / threads.sheetsEach : 1);
    return count > 1 && !threads.folder.isEmpty() && regularFile ? static_cast<int>(count) : 1;
}

bool completePdfFile(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
    f.seek(f.size() - std::min<qint64>(f.size(), 64));
    return f.readAll().contains("%%EOF");
}

namespace {

// The picture as the sheets show it: colour values only, any alpha ignored.
QImage opaque(const QImage& img) {
    if (img.isNull() || !img.hasAlphaChannel()) return img;
    QImage copy = img.convertToFormat(QImage::Format_ARGB32);
    copy.reinterpretAsFormat(QImage::Format_RGB32);
    return copy;
}

}  // namespace

QImage loadSheetPicture(const QString& path) {
    lk::Picture picture;
    if (!picture.load(path)) return QImage();
    return opaque(picture.detach());
}
