#include "headless_application.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Warnings of Qt's own (a missing runtime folder, a display that cannot be
// reached before the offscreen platform takes over) mean nothing to the
// user of a command; the program reports its own failures.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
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
    qInstallMessageHandler(messageHandler);
    // Qt reads options of its own from the arguments; the command's
    // arguments are not for it.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
