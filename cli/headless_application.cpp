#include "headless_application.h"

#include "command_line.h"
#include "interruption.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Warnings of Qt's own (a missing runtime folder, a display that cannot be
// reached before the offscreen platform takes over) mean nothing to the
// user of a command; the program reports its own failures.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt says so, and goes on, where it could not allocate: a thread of its
    // image scaling that did not start is waited for forever, an image it
    // could not make is drawn as nothing. Either would print a blank design
    // or never end: the run ends here.
    if (text.startsWith(QLatin1String("QThread::start: Thread creation error")) ||
        text.contains(QLatin1String("out of memory"), Qt::CaseInsensitive))
        interruption::endForLackOfMemory("larkspan-print: 内存不足，没有打印\n", exit_status::kPrintFailed);
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray line = qFormatLogMessage(type, context, text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    if (type == QtFatalMsg) std::abort();
}

}  // namespace

std::unique_ptr<QGuiApplication> startHeadlessApplication(const char* program) {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (!chosen.contains("offscreen")) qputenv("QT_QPA_PLATFORM", chosen + ";offscreen");
    // Threads run with Qt's own event loop, not GLib's, which aborts the
    // process where an allocation fails.
    qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(messageHandler);
    // Qt reads options of its own from the arguments; the command's
    // arguments are not for it.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
