// Import on a busy computer: the time from the click on "导入文件" to the
// page picture shown (the import button given back), through the main
// window, for a 6000 by 4000 JPEG photograph and a one-page .docx, on an idle
// machine and beside two ordinary busy loops (`while :; do :; done`, as many
// as this machine's two cores) that the benchmark starts and stops itself.
// The import must get its fair share: the target is at most 3 times the idle
// time.
//
//   busy_import_bench [repetitions]   (default 3; medians are printed)

#include "bench_support.h"
#include "child_process.h"
#include "larkspan_dlg.h"
#include "user_dialogs.h"
#include "window_handle.h"
#include "worker_thread.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Answers the file dialog with the file to import; every message with OK.
class BenchDialogs : public lk::UserDialogs {
public:
    QString file;
    int messages = 0;
    lk::MessageAnswer messageBox(QWidget*, const QString&, const QString&, lk::MessageButtons) override {
        ++messages;
        return lk::MessageAnswer::Ok;
    }
    std::optional<QColor> chooseColor(QWidget*, QColor) override { return std::nullopt; }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return file; }
    bool choosePrinter(QWidget*, QPrinter&, const QString&) override { return false; }
};

// Two ordinary busy loops, ended when this goes.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (p->waitForStarted(5000)) loops_.push_back(std::move(p));
        }
        QThread::msleep(300);  // let them take their cores
    }
    ~BusyLoops() {
        for (auto& p : loops_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    int running() const { return static_cast<int>(loops_.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

// One import through the window: click, then wait for the page picture.
double importOnce(BenchDialogs& dialogs, const QString& file) {
    dialogs.file = file;
    CLarkspanDlg dlg;
    lk::setMainWindow(dlg.handle());
    dlg.create();
    QElapsedTimer t;
    t.start();
    dlg.sendCommand(ctl::kImportFile);
    while (!dlg.isControlEnabled(ctl::kImportFile) && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = t.nsecsElapsed() / 1e9;
    const bool shown = !dlg.m_image.isNull();
    while (lk::runningWorkers() > 0) QThread::msleep(1);
    lk::setMainWindow(nullptr);
    return shown ? seconds : -1;
}

// Median of the runs, or -1 when one failed.
double measure(BenchDialogs& dialogs, const QString& file, int reps) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        const double s = importOnce(dialogs, file);
        if (s < 0) return -1;
        times.push_back(s);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    usePrivateRuntimeFolder(work.path());
    QApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(work.path());  // the page picture cache lands here

    const QString photo = work.path() + QStringLiteral("/photo_6000x4000.jpg");
    {
        QImageWriter writer(photo, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photographLike(6000, 4000))) {
            std::fprintf(stderr, "busy_import_bench: could not write the photograph\n");
            return 1;
        }
    }
    if (!writeOnePageDocx(work.path())) {
        std::fprintf(stderr, "busy_import_bench: LibreOffice could not make the test document\n");
        return 1;
    }
    const QString docx = work.path() + QStringLiteral("/portrait_a4.docx");

    BenchDialogs dialogs;
    lk::setUserDialogs(&dialogs);
    struct Case {
        const char* name;
        QString file;
    };
    const Case cases[] = {{"6000x4000 JPEG", photo}, {"one-page .docx", docx}};
    importOnce(dialogs, docx);  // LibreOffice's first start fills the disk cache

    std::printf("import through the window, click to picture shown (%d runs, medians)\n", reps);
    std::printf("%-16s %10s %14s %8s\n", "file", "idle s", "2 busy loops s", "ratio");
    bool met = true;
    for (const Case& c : cases) {
        const double idle = measure(dialogs, c.file, reps);
        double busy = -1;
        int loops = 0;
        {
            BusyLoops busyLoops(2);
            loops = busyLoops.running();
            busy = measure(dialogs, c.file, reps);
        }
        if (idle < 0 || busy < 0 || loops != 2 || dialogs.messages != 0) {
            std::fprintf(stderr, "busy_import_bench: the import of %s failed\n", c.name);
            return 1;
        }
        const double ratio = busy / idle;
        met = met && ratio <= 3.0;
        std::printf("%-16s %10.2f %14.2f %8.2f\n", c.name, idle, busy, ratio);
    }
    std::printf("target: at most 3x the idle time: %s\n", met ? "met" : "NOT met");

    lk::setUserDialogs(nullptr);
    QDir::setCurrent(oldCurrent);
    return 0;
}
