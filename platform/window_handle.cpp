/*
 * Lets any thread reach a dialog window through a handle whose pointer detach clears. post queues
 * an event to the window under the lock. runOnWindowThread reads the pointer on the user-interface
 * thread and calls the function there, making a caller from another thread wait. A global
 * WindowRef, guarded by its own mutex, holds the main window for setMainWindow, mainWindow and
 * postToMainWindow.
 */
#include "window_handle.h"

#include "dialog_window.h"

#include <QCoreApplication>
#include <QThread>

namespace lk {

class PostedMessageEvent;
QEvent* makePostedMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::any payload);

bool WindowHandle::post(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::any payload) {
    std::lock_guard lock(mutex_);
    // Once the handle is detached, nothing is posted and false tells the caller.
    if (!window_) return false;
    QCoreApplication::postEvent(window_, makePostedMessageEvent(message, wParam, lParam, std::move(payload)));
    return true;
}

bool WindowHandle::runOnWindowThread(const std::function<void(DialogWindow&)>& f) {
    // Windows are only destroyed on the user-interface thread, so looking the
    // window up there, right before the call, cannot race with its end.
    auto run = [this, &f] {
        DialogWindow* w;
        {
            std::lock_guard lock(mutex_);
            w = window_;
        }
        if (!w) return false;
        f(*w);
        return true;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) return run();
    bool ran = false;
    // Blocking keeps f and ran alive until run finishes; ran stays false if the window was
    // detached by then.
    QMetaObject::invokeMethod(app, [&] { ran = run(); }, Qt::BlockingQueuedConnection);
    return ran;
}

bool WindowHandle::alive() const {
    std::lock_guard lock(mutex_);
    return window_ != nullptr;
}

void WindowHandle::detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
}

namespace {
std::mutex g_mainMutex;
WindowRef g_main;
}  // namespace

void setMainWindow(WindowRef w) {
    std::lock_guard lock(g_mainMutex);
    g_main = std::move(w);
}

WindowRef mainWindow() {
    std::lock_guard lock(g_mainMutex);
    // The copy is taken under the lock, so a concurrent setMainWindow cannot interleave with it.
    return g_main;
}

bool postToMainWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, std::any payload) {
    WindowRef w = mainWindow();
    // False when no main window is set or its handle has been detached.
    return w && w->post(message, wParam, lParam, std::move(payload));
}

}  // namespace lk
