/*
 * Runs the print worker's hold points: an in-process hold function wins; otherwise the worker
 * checks every 20 ms while the file named by LARKSPAN_TEST_PRINT_HOLD exists.
 */
#include "print_hold.h"

#include <QFileInfo>
#include <QString>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_mutex;
std::function<void(PrintHoldPoint)> g_hold;

}  // namespace

void setPrintHold(std::function<void(PrintHoldPoint)> hold) {
    const std::lock_guard lock(g_mutex);
    g_hold = std::move(hold);
}

void holdPrintWorker(PrintHoldPoint point) {
    std::function<void(PrintHoldPoint)> hold;
    {
        const std::lock_guard lock(g_mutex);
        // Copied under the lock and called outside it, so a waiting hold does not block
        // setPrintHold.
        hold = g_hold;
    }
    if (hold) {
        hold(point);
        return;
    }
    static const QString file = qEnvironmentVariable("LARKSPAN_TEST_PRINT_HOLD");
    if (file.isEmpty()) return;
    while (QFileInfo::exists(file)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
