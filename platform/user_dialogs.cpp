/*
 * Holds the process-wide choice of dialogs and routes message boxes to the user-interface thread.
 * userDialogs() prefers an installed set, then the default set, then a fallback that writes
 * messages to standard error and answers as if nobody were there. The pointers are atomics, so any
 * thread may read them. showMessage and showMainWindowMessage run the chosen set's messageBox
 * through onUiThread, which makes a worker wait until the user-interface thread has answered.
 */
#include "user_dialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>

namespace lk {

namespace {

// Without windows (a command-line run before it installs its own dialogs),
// a message goes to standard error and every question is answered No.
class StandardErrorDialogs final : public UserDialogs {
public:
    MessageAnswer messageBox(QWidget*, const QString& text, const QString& caption, MessageButtons buttons) override {
        const QByteArray line = (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        // For example, a YesNo question gives No and a SaveDiscardCancel question gives Cancel.
        return unansweredMessage(buttons);
    }
    std::optional<QColor> chooseColor(QWidget*, QColor) override { return std::nullopt; }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    bool choosePrinter(QWidget*, QPrinter&, const QString&) override { return false; }
};

StandardErrorDialogs g_standardError;
std::atomic<UserDialogs*> g_default{nullptr};
std::atomic<UserDialogs*> g_dialogs{nullptr};
std::atomic<QWidget* (*)()> g_mainWindowLookup{nullptr};

}  // namespace

MessageAnswer unansweredMessage(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::SaveDiscardCancel: return MessageAnswer::Cancel;
    case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

UserDialogs& userDialogs() {
    if (UserDialogs* d = g_dialogs.load()) return *d;
    if (UserDialogs* d = g_default.load()) return *d;
    return g_standardError;
}

void setUserDialogs(UserDialogs* dialogs) { g_dialogs.store(dialogs); }

void setDefaultUserDialogs(UserDialogs* dialogs) { g_default.store(dialogs); }

void setMainWindowLookup(QWidget* (*lookup)()) { g_mainWindowLookup.store(lookup); }

QString applicationName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("larkspan") : name;
}

namespace {

// Runs ask on the user-interface thread, waiting for it when called from a worker.
MessageAnswer onUiThread(MessageButtons buttons, const std::function<MessageAnswer()>& ask) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or already on its thread, ask runs here directly.
    if (!app || QThread::currentThread() == app->thread()) return ask();
    // The answer starts as the unanswered one and stays that way if the queued call does not run.
    MessageAnswer answer = unansweredMessage(buttons);
    // BlockingQueuedConnection makes the worker wait, so answer and ask, captured by reference,
    // outlive the call.
    QMetaObject::invokeMethod(app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

MessageAnswer showMessage(QWidget* owner, const QString& text, MessageButtons buttons, const QString& caption) {
    // Only a null caption takes the application's name; an empty one stays empty.
    const QString cap = caption.isNull() ? applicationName() : caption;
    return onUiThread(buttons, [&] { return userDialogs().messageBox(owner, text, cap, buttons); });
}

MessageAnswer showMainWindowMessage(const QString& text, MessageButtons buttons) {
    return onUiThread(buttons, [&] {
        // Looked up on the user-interface thread, where windows end.
        QWidget* (*lookup)() = g_mainWindowLookup.load();
        // The owner is null when no lookup is set or the lookup finds no main window.
        return userDialogs().messageBox(lookup ? lookup() : nullptr, text, applicationName(), buttons);
    });
}

}  // namespace lk
