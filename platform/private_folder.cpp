#include "private_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lk {

namespace {

const QString kOwnerFile = QStringLiteral(".larkspan-owner");

QString folderIn(const QString& parent) { return parent.isEmpty() ? QDir::tempPath() : parent; }

}  // namespace

PrivateFolder::PrivateFolder(const QString& prefix, const QString& parent)
    : dir_(folderIn(parent) + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX")) {
    if (!dir_.isValid()) {
        error_ = dir_.errorString();
        return;
    }
    // The lock is taken before the owner file has its name: a run cleaning
    // up never finds the name while the lock is still free.
    const QByteArray taking = QFile::encodeName(dir_.filePath(QStringLiteral(".larkspan-owner-new")));
    const QByteArray owner = QFile::encodeName(dir_.filePath(kOwnerFile));
    const int fd = ::open(taking.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(taking.constData(), owner.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        dir_.remove();
        return;
    }
    lock_ = fd;
}

PrivateFolder::~PrivateFolder() { remove(); }

void PrivateFolder::remove() {
    if (dir_.isValid()) dir_.remove();
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

int removeStalePrivateFolders(const QString& parent) {
    const QDir dir(folderIn(parent));
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral("larkspan-*")}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray folder = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const QByteArray owner = folder + '/' + QFile::encodeName(kOwnerFile);
        const int fd = ::open(owner.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat os {};
        // Held: its maker still runs.
        if (::fstat(fd, &os) != 0 || !S_ISREG(os.st_mode) || os.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Ours now: nothing else takes it while it goes.
        if (QDir(QFile::decodeName(folder)).removeRecursively()) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace lk
