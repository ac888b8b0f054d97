#include "xvfb_session.h"

#include "larkspan_dlg.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

XvfbSession::XvfbSession(QSize screen, int xftDpi) {
    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    // -noreset: a server resets when its last client leaves, and a program
    // started again straight after another quit would meet the server in the
    // middle of that reset; the resources on the root window would be cleared
    // by it too.
    const QStringList args{QStringLiteral("-displayfd"), QStringLiteral("1"),      QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")};
    xvfb_.start(QStringLiteral("Xvfb"), args);
    if (!xvfb_.waitForStarted(10000)) return;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < 20000) {
        xvfb_.waitForReadyRead(500);
        out += xvfb_.readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    if (!number.isEmpty()) display_ = QStringLiteral(":") + QString::fromLatin1(number);
    if (ok() && xftDpi > 0) {
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"),
                                             QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                                             QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                                             QStringLiteral("Xft.dpi:\t%1").arg(xftDpi)});
        if (!xprop.waitForFinished(20000) || xprop.exitCode() != 0) display_.clear();
    }
}

XvfbSession::~XvfbSession() {
    for (auto& p : programs_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
            continue;
        }
        // A program that ended on its own, or when the test quit it, must not
        // have died of a fault: quitting included.
        if (const int signal = faultSignal(*p))
            ADD_FAILURE() << p->program().toStdString() << " died of signal " << signal << " (" << ::strsignal(signal)
                          << ")";
    }
    programs_.clear();
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }
}

int XvfbSession::faultSignal(const QProcess& p) {
    // Qt gives a program killed by a signal that signal as its exit code.
    if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::CrashExit) return 0;
    const int signal = p.exitCode();
    // What a test or a person sends to end a program on purpose.
    if (signal == SIGTERM || signal == SIGINT || signal == SIGKILL || signal == SIGHUP) return 0;
    return signal;
}

QString XvfbSession::programPath() { return QStringLiteral(LARKSPAN_BINARY); }

QProcessEnvironment XvfbSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    return env;
}

QProcess* XvfbSession::startProgram(const QStringList& args, const QString& workingDir,
                                    const QProcessEnvironment& env) {
    return startCommand(programPath(), args, workingDir, env);
}

QProcess* XvfbSession::startCommand(const QString& program, const QStringList& args, const QString& workingDir,
                                    const QProcessEnvironment& env) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env.isEmpty() ? environment() : env);
    if (!workingDir.isEmpty()) p->setWorkingDirectory(workingDir);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, args);
    p->waitForStarted(10000);
    programs_.push_back(std::move(p));
    return programs_.back().get();
}

QString XvfbSession::startMainWindow(const QString& workingDir) {
    startProgram({}, workingDir);
    const QString id = findWindow(productTitle());
    if (!id.isEmpty()) settle(500);
    return id;
}

QString XvfbSession::xdotool(const QStringList& args, int* exitCode) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(20000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList XvfbSession::windows(const QString& title) const {
    // xdotool matches names by regular expression; list every named window
    // and compare the titles exactly here.
    QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral(".")})
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList exact;
    for (const QString& id : ids)
        if (windowName(id) == title) exact << id;
    return exact;
}

QString XvfbSession::findWindow(const QString& title, int timeoutMs) const {
    return findWindow(QStringList{title}, timeoutMs);
}

QString XvfbSession::findWindow(const QStringList& titles, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    do {
        for (const QString& title : titles) {
            const QStringList ids = windows(title);
            if (!ids.isEmpty()) return ids.first();
        }
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return {};
}

QString XvfbSession::findShownWindow(const QString& title, int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    do {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QStringLiteral(".")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (windowName(id) == title) return id;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return {};
}

QString XvfbSession::windowName(const QString& id) const { return xdotool({QStringLiteral("getwindowname"), id}); }

QRect XvfbSession::windowGeometry(const QString& id) const {
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList kv = line.split(QLatin1Char('='));
        if (kv.size() != 2) continue;
        if (kv[0] == QStringLiteral("X")) x = kv[1].toInt();
        if (kv[0] == QStringLiteral("Y")) y = kv[1].toInt();
        if (kv[0] == QStringLiteral("WIDTH")) w = kv[1].toInt();
        if (kv[0] == QStringLiteral("HEIGHT")) h = kv[1].toInt();
    }
    return QRect(x, y, w, h);
}

void XvfbSession::click(const QString& id, int x, int y) const {
    // No --sync: when the pointer is already there, xdotool would wait for a move.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y)});
    QThread::msleep(50);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void XvfbSession::drag(const QString& id, QPoint from, QPoint to) const {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(from.x()),
             QString::number(from.y())});
    settle(100);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = from + (to - from) * step / 4;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(p.x()),
                 QString::number(p.y())});
        settle(50);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle(300);
}

void XvfbSession::key(const QString& id, const QString& keys) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void XvfbSession::type(const QString& id, const QString& text) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

QImage XvfbSession::screenshot(const QString& id) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), id, QStringLiteral("png:-")});
    p.waitForFinished(30000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

QPoint XvfbSession::controlCentre(int controlId) {
    CLarkspanDlg layout;
    layout.create();
    return layout.control(controlId)->geometry().center();
}

bool XvfbSession::importThroughFileDialog(const QString& mainWindowId, const QString& path,
                                          int dialogTimeoutMs) const {
    const QPoint button = controlCentre(ctl::kImportFile);
    click(mainWindowId, button.x(), button.y());
    // The open dialog's title, in either language.
    const QString fileDialog = findWindow(QStringList{QStringLiteral("Open"), QStringLiteral("打开")}, dialogTimeoutMs);
    if (fileDialog.isEmpty()) return false;
    type(fileDialog, path);
    key(fileDialog, QStringLiteral("Return"));
    return true;
}

bool XvfbSession::printWithDialogAsProposed(const QString& mainWindow, int doneTimeoutMs) const {
    const QPoint print = controlCentre(ctl::kPrint);
    click(mainWindow, print.x(), print.y());
    const QString printDialog = findWindow(QStringList{QStringLiteral("Print"), QStringLiteral("打印")}, 20000);
    if (printDialog.isEmpty()) return false;
    QThread::msleep(800);
    key(printDialog, QStringLiteral("Return"));
    // The end message is told apart from Qt's hidden windows of the same
    // name by being shown; a slow print shows it only once it is done.
    const QString message = findShownWindow(QStringLiteral("larkspan"), doneTimeoutMs);
    if (message.isEmpty()) return false;
    QThread::msleep(300);
    key(message, QStringLiteral("Return"));
    return true;
}
