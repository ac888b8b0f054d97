#include "cups_queue.h"

#include "cups_library.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lk {

namespace {

// The destinations libcups knows, freed when the list goes out of scope.
class Destinations {
public:
    explicit Destinations(const CupsLibrary& cups) : cups_(cups) { count_ = cups_.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
    ~Destinations() { cups_.cupsFreeDests(count_, dests_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    int count() const { return count_; }
    cups_dest_t* find(const char* name) const { return cups_.cupsGetDest(name, nullptr, count_, dests_); }

private:
    const CupsLibrary& cups_;
    cups_dest_t* dests_ = nullptr;
    int count_ = 0;
};

}  // namespace

namespace {

PrintQueueLookup lookUp(const QString& name) {
    PrintQueueLookup r;
    const CupsLibrary* cups = cupsLibrary(&r.reason);
    if (!cups) {
        r.status = PrintQueueLookup::Status::NoLibrary;
        return r;
    }
    const Destinations dests(*cups);
    if (dests.count() == 0) {
        r.status = PrintQueueLookup::Status::NoPrinters;
        return r;
    }
    const bool wantDefault = name == QLatin1String("default");
    const QByteArray wanted = name.toUtf8();
    cups_dest_t* d = dests.find(wantDefault ? nullptr : wanted.constData());
    if (!d) {
        r.status = wantDefault ? PrintQueueLookup::Status::NoDefault : PrintQueueLookup::Status::NotFound;
        return r;
    }
    r.status = PrintQueueLookup::Status::Found;
    r.name = QString::fromUtf8(d->name);
    return r;
}

}  // namespace

PrintQueueLookup findPrintQueue(const QString& name, std::chrono::milliseconds patience) {
    // Asked on a thread of its own, which is left to end with the process
    // when the print system keeps it past the patience: libcups gives no
    // way to stop a read on its default connection.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<PrintQueueLookup> result;
    };
    const auto pending = std::make_shared<Pending>();
    std::thread([pending, name] {
        PrintQueueLookup r = lookUp(name);
        const std::lock_guard lock(pending->mutex);
        pending->result = std::move(r);
        pending->done.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    if (pending->done.wait_for(lock, patience, [&] { return pending->result.has_value(); })) return *pending->result;
    PrintQueueLookup r;
    r.status = PrintQueueLookup::Status::NoResponse;
    r.reason = QStringLiteral("CUPS 服务器没有响应（%1 秒内没有回答）")
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(patience).count());
    return r;
}

namespace {

// The default paper of a queue with a PPD, as Qt's print support reads it:
// the PPD's default page size and its imageable area. libcups marks the PPD
// interface deprecated, but it is what describes a driver's paper; queues
// without a PPD (driverless printers) are asked through IPP instead.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool ppdMedia(const CupsLibrary& cups, const QByteArray& queue, PrintQueueMedia* media) {
    const char* file = cups.cupsGetPPD(queue.constData());
    if (!file) return false;
    const QByteArray path(file);
    ppd_file_t* ppd = cups.ppdOpenFile(path.constData());
    bool found = false;
    if (ppd) {
        cups.ppdMarkDefaults(ppd);
        if (const ppd_size_t* size = cups.ppdPageSize(ppd, nullptr); size && size->width > 0 && size->length > 0) {
            // Points, with the imageable area's corners from the bottom left.
            constexpr double kMmPerPoint = 25.4 / 72;
            media->sizeMm = QSizeF(size->width * kMmPerPoint, size->length * kMmPerPoint);
            media->marginsMm = QMarginsF(size->left * kMmPerPoint, (size->length - size->top) * kMmPerPoint,
                                         (size->width - size->right) * kMmPerPoint, size->bottom * kMmPerPoint);
            found = true;
        }
        cups.ppdClose(ppd);
    }
    ::unlink(path.constData());
    return found;
}
#pragma GCC diagnostic pop

}  // namespace

PrintQueueMedia printQueueMedia(const QString& queue) {
    PrintQueueMedia media;
    // A queue is only ever asked for its paper once it was found, and so
    // once libcups is loaded.
    const CupsLibrary* cups = cupsLibrary();
    if (!cups) return media;
    if (ppdMedia(*cups, queue.toUtf8(), &media)) return media;
    const Destinations dests(*cups);
    const QByteArray name = queue.toUtf8();
    cups_dest_t* d = dests.find(name.constData());
    if (!d) return media;
    cups_dinfo_t* info = cups->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info) return media;
    cups_size_t size{};
    if (cups->cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size) && size.width > 0 && size.length > 0) {
        // libcups gives hundredths of millimetres.
        media.sizeMm = QSizeF(size.width / 100.0, size.length / 100.0);
        media.marginsMm = QMarginsF(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
    }
    cups->cupsFreeDestInfo(info);
    return media;
}

PrintSubmission submitPdfFile(const QString& queue, const QString& pdfPath, const QString& title, int copies,
                              const std::vector<PrintJobOption>& extra) {
    const QByteArray copiesText = QByteArray::number(copies < 1 ? 1 : copies);
    std::vector<PrintJobOption> options{{"copies", copiesText}};
    // Copies come out as whole sets, first sheet to last, as Qt's print
    // dialog asks for them.
    if (copies > 1) options.push_back({"Collate", "True"});
    options.insert(options.end(), extra.begin(), extra.end());
    return submitPdfFile(queue, pdfPath, title, options);
}

PrintSubmission submitPdfFile(const QString& queue, const QString& pdfPath, const QString& title,
                              const std::vector<PrintJobOption>& options) {
    PrintSubmission r;
    const CupsLibrary* cups = cupsLibrary(&r.reason);
    if (!cups) return r;
    cups_option_t* list = nullptr;
    int count = 0;
    for (const PrintJobOption& o : options)
        count = cups->cupsAddOption(o.name.constData(), o.value.constData(), count, &list);
    const int id = cups->cupsPrintFile(queue.toUtf8().constData(), QFile::encodeName(pdfPath).constData(),
                                       title.toUtf8().constData(), count, list);
    cups->cupsFreeOptions(count, list);
    r.ok = id > 0 && cups->cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    r.jobId = id;
    if (!r.ok) r.reason = QString::fromUtf8(cups->cupsLastErrorString());
    return r;
}

namespace {

// Lets a held job print.
bool releaseJob(const CupsLibrary& cups, int jobId) {
    ipp_t* request = cups.ippNewRequest(IPP_OP_RELEASE_JOB);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippDelete(cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
    return cups.cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Creates the job held, sends the document in the chunks `next` gives (an
// empty chunk ends it, none at all is a failure to read) and lets the job
// print only once the print system has all of it; a job that did not get
// all of it is cancelled before anything of it prints.
template <class Next>
PrintSubmission submitRaw(const QString& queue, const QString& title, Next next) {
    PrintSubmission r;
    const CupsLibrary* cups = cupsLibrary(&r.reason);
    if (!cups) return r;
    const QByteArray name = queue.toUtf8();
    cups_option_t* hold = nullptr;
    const int holdCount = cups->cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int id = cups->cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.toUtf8().constData(), holdCount, hold);
    cups->cupsFreeOptions(holdCount, hold);
    if (id <= 0) {
        r.reason = QString::fromUtf8(cups->cupsLastErrorString());
        return r;
    }
    r.jobId = id;
    bool sent = cups->cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, "raw", CUPS_FORMAT_RAW, 1) ==
                HTTP_STATUS_CONTINUE;
    QString readError;
    while (sent) {
        const std::optional<QByteArray> chunk = next(&readError);
        if (!chunk) sent = false;
        if (!chunk || chunk->isEmpty()) break;
        sent = cups->cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk->constData(), static_cast<size_t>(chunk->size())) ==
               HTTP_STATUS_CONTINUE;
    }
    const bool finished =
        cups->cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    r.ok = sent && finished && releaseJob(*cups, id);
    if (!r.ok) {
        r.reason = readError.isEmpty() ? QString::fromUtf8(cups->cupsLastErrorString()) : readError;
        cups->cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
    }
    return r;
}

constexpr qsizetype kRawChunk = 64 * 1024;

}  // namespace

PrintSubmission submitRawData(const QString& queue, QByteArrayView data, const QString& title) {
    qsizetype at = 0;
    return submitRaw(queue, title, [&](QString*) -> std::optional<QByteArray> {
        const QByteArrayView chunk = data.sliced(at, std::min(kRawChunk, data.size() - at));
        at += chunk.size();
        return chunk.toByteArray();
    });
}

PrintSubmission submitRawFile(const QString& queue, const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PrintSubmission r;
        r.reason = file.errorString();
        return r;
    }
    return submitRaw(queue, title, [&](QString* error) -> std::optional<QByteArray> {
        QByteArray chunk(kRawChunk, Qt::Uninitialized);
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            *error = file.errorString();
            return std::nullopt;
        }
        chunk.truncate(n);
        return chunk;
    });
}

JobCancellation cancelPrintJob(const QString& queue, int jobId) {
    // A job was handed over, so libcups is loaded.
    const CupsLibrary* cups = cupsLibrary();
    if (!cups) return JobCancellation::NotCancelled;
    const QByteArray name = queue.toUtf8();
    // A job that is over cannot be cancelled; one that is not is cancelled
    // whatever its state, and its record then tells whether the printer had
    // begun on it.
    const bool cancelled = cups->cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0) == IPP_STATUS_OK;
    if (!cancelled) return JobCancellation::NotCancelled;
    cups_job_t* jobs = nullptr;
    const int count = cups->cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    bool begun = true;  // without its record, the printer may have begun
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == jobId) begun = jobs[i].processing_time != 0;
    cups->cupsFreeJobs(count, jobs);
    return begun ? JobCancellation::PartlyPrinted : JobCancellation::NothingPrinted;
}

}  // namespace lk
