#include "termination_signals.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace lk {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only passes the signal's number to the watcher thread: a
// write to a pipe is all a signal handler may safely do.
int g_pipe[2] = {-1, -1};

void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

}  // namespace

void endOnTerminationSignals(std::function<void()> cleanUp) {
    static std::once_flag once;
    std::call_once(once, [&] {
        if (::pipe2(g_pipe, O_CLOEXEC) != 0) return;
        std::thread([cleanUp = std::move(cleanUp)] {
            unsigned char number = 0;
            while (::read(g_pipe[0], &number, 1) < 0 && errno == EINTR) {
            }
            if (cleanUp) cleanUp();
            // End the way the signal would have, so that whoever sent it sees it.
            const int signal = number;
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            ::_exit(128 + signal);
        }).detach();
        for (int signal : kSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

}  // namespace lk
