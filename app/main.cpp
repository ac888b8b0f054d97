// Starts Larkspan. Without a display it says so in one line and ends.

#include "exit_cleanup.h"
#include "larkspan_app.h"
#include "private_folder.h"
#include "qt_translations.h"
#include "termination_signals.h"
#include "user_dialogs.h"
#include "word_server.h"
#include "worker_thread.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

constexpr const char* kNoDisplay =
    "larkspan: no display to open the window on (DISPLAY is not set or the X server cannot be reached); "
    "start Larkspan from a desktop session.\n";

bool qtStarted = false;

// Qt ends the process when no display can be opened; say so plainly instead.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!qtStarted && context.category && QByteArray(context.category).startsWith("qt.qpa")) return;
    if (type == QtFatalMsg && !qtStarted) {
        std::fputs(kNoDisplay, stderr);
        _exit(1);
    }
    const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    if (type == QtFatalMsg) std::abort();
}

// However the program ends: a document conversion still running ends with
// it and leaves no temporary folder; a print job being handed to the print
// system is handed over whole; a PDF file still being written is removed.
void endUnfinishedWork() {
    lk::abandonWordConversions();
    lk::waitForHandOver();
    lk::removeUnfinishedFiles();
}

// An event handler that runs out of memory (Qt's own widgets' as well as
// the window's) leaves its work undone and the user hears so; Qt would end
// the program on an exception that leaves an event handler.
class LarkspanApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            lk::showMessage(activeWindow(), QStringLiteral("内存不足，操作没有完成"));
            return false;
        }
    }
};

bool haveDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
    if (!haveDisplay()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    // However the program ends, unfinished work is settled: after the window
    // (exit question, OK command, window close), on the session's signals,
    // and on an exit() from inside Qt (the display went away).
    // A print to a PDF file that has not finished leaves no file, and a job
    // being handed to the print system is handed over whole first.
    lk::endOnTerminationSignals(endUnfinishedWork);
    std::atexit(endUnfinishedWork);

    // Qt's high-DPI scaling stays on: the window's sizes (the 470 by 665
    // preview, the dialog units) are its own logical pixels, which a screen at
    // 150 % or 200 % shows with more pixels each, drawn at that sharpness.
    qInstallMessageHandler(messageHandler);
    LarkspanApplication app(argc, argv);
    qtStarted = true;
    QApplication::setApplicationName(QStringLiteral("larkspan"));
    QApplication::setDesktopFileName(QStringLiteral("larkspan"));
    // Qt's dialogs in Chinese; without the translation they stay English.
    lk::installQtTranslations();
    // The temporary folders of conversions a run killed outright left behind.
    lk::removeStalePrivateFolders();

    theApp.InitInstance();
    endUnfinishedWork();

    // Workers still running are not waited for.
    if (lk::runningWorkers() > 0) {
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}
