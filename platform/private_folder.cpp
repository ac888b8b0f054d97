#include "private_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lk {

namespace {

const QString kOwnerFile = QStringLiteral(".larkspan-owner");

QString folderIn(const QString& parent) { return parent.isEmpty() ? QDir::tempPath() : parent; }

// Less room than this is a full folder: a run's copies of its files and
// the print system's spool copy would fail part way.
constexpr qint64 kLeastRoom = qint64(1) << 20;

// Why nothing can be made in `folder`, in the user's words, by the error.
QString whyNot(int error, const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    switch (error) {
        case ENOSPC:
        case EDQUOT: return QStringLiteral("临时文件夹已满：") + shown;
        case EROFS: return QStringLiteral("临时文件夹是只读的：") + shown;
        case EACCES:
        case EPERM: return QStringLiteral("没有在临时文件夹里写文件的权限：") + shown;
        case ENOENT:
        case ENOTDIR: return QStringLiteral("临时文件夹不存在：") + shown;
        default:
            return QStringLiteral("无法创建临时文件夹：") + shown + QStringLiteral("（") +
                   QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("）");
    }
}

// Why nothing could be made in `folder`, found from the folder itself (the
// error of the failed call is not kept through QTemporaryDir); `error`
// when the folder shows nothing wrong.
int causeIn(const QString& folder, int error) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return ENOENT;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    struct statvfs room {};
    if (::statvfs(path.constData(), &room) == 0) {
        if (room.f_flag & ST_RDONLY) return EROFS;
        if (qint64(room.f_bavail) * qint64(room.f_frsize) < kLeastRoom || room.f_favail == 0) return ENOSPC;
    }
    if (::access(path.constData(), W_OK | X_OK) != 0) return EACCES;
    return error;
}

}  // namespace

PrivateFolder::PrivateFolder(const QString& prefix, const QString& parent)
    : dir_(folderIn(parent) + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX")) {
    const QString folder = folderIn(parent);
    if (!dir_.isValid()) {
        error_ = whyNot(causeIn(folder, errno), folder);
        return;
    }
    // A folder that takes a new folder (which costs no room on a full
    // tmpfs) but not the files that go into it is full all the same.
    struct statvfs room {};
    if (::statvfs(QFile::encodeName(dir_.path()).constData(), &room) == 0 &&
        qint64(room.f_bavail) * qint64(room.f_frsize) < kLeastRoom) {
        error_ = whyNot(ENOSPC, folder);
        dir_.remove();
        return;
    }
    // The lock is taken before the owner file has its name: a run cleaning
    // up never finds the name while the lock is still free.
    const QByteArray taking = QFile::encodeName(dir_.filePath(QStringLiteral(".larkspan-owner-new")));
    const QByteArray owner = QFile::encodeName(dir_.filePath(kOwnerFile));
    const int fd = ::open(taking.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(taking.constData(), owner.constData()) != 0) {
        error_ = whyNot(errno, folder);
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
