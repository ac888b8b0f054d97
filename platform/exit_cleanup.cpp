#include "exit_cleanup.h"

#include <QFile>
#include <QSet>

#include <mutex>

#include <sys/stat.h>

namespace lk {

namespace {

std::mutex g_mutex;
// Never destroyed: the end of the program may still ask for it.
QSet<QString>& files() {
    static auto* set = new QSet<QString>;
    return *set;
}

}  // namespace

void removeAtExit(const QString& path) {
    std::lock_guard lock(g_mutex);
    files().insert(path);
}

void keepAtExit(const QString& path) {
    std::lock_guard lock(g_mutex);
    files().remove(path);
}

namespace {
std::mutex g_handOver;
}  // namespace

HandOverGuard::HandOverGuard() { g_handOver.lock(); }
HandOverGuard::~HandOverGuard() { g_handOver.unlock(); }

void waitForHandOver() { const std::lock_guard lock(g_handOver); }

void removeUnfinishedFiles() {
    std::lock_guard lock(g_mutex);
    // Only regular files are the program's own: whatever registered a
    // device or a pipe by mistake, it stays.
    for (const QString& f : std::as_const(files())) {
        struct stat status {};
        if (::lstat(QFile::encodeName(f).constData(), &status) == 0 && S_ISREG(status.st_mode)) QFile::remove(f);
    }
    files().clear();
}

}  // namespace lk
