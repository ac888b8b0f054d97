#include "pdf_output_file.h"

#include "output_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PdfOutputFile::~PdfOutputFile() { discard(); }

namespace {

// Whether an existing file holds a PDF document (or nothing yet made of it:
// an empty file is not one).
bool holdsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// What a link says, as written in it.
QString linkText(const QString& link) {
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n > 0 ? QFile::decodeName(QByteArray(text, n)) : QFileInfo(link).symLinkTarget();
}

// The hidden file's name pattern beside the target: ".name.larkspan-XXXXXX.pdf"
// (or its output format's ending, .zpl), with the name shortened (whole characters) so that the pattern
// fits the folder's longest file name.
QString hiddenPattern(const QFileInfo& target, const QString& ending) {
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const qsizetype room =
        (longest > 0 ? longest : 255) - qsizetype(sizeof("..larkspan-XXXXXX.") - 1) - ending.size();
    QString base = target.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return target.absolutePath() + QStringLiteral("/.") + base + QStringLiteral(".larkspan-XXXXXX.") + ending;
}

// A hidden file is left alone this long after it was last written: the run
// that made it may not have taken its lock yet.
constexpr qint64 kJustMadeSeconds = 2;

// Removes the hidden files in `folder` that runs killed outright left: of
// the pattern's names, the user's regular files whose lock no process holds.
void removeLeftovers(const QString& folder) {
    static const QRegularExpression leftover = [] {
        QStringList endings;
        for (const OutputFormat& f : outputFormats()) endings << QLatin1String(f.suffix);
        return QRegularExpression(QStringLiteral("^\\..*\\.larkspan-[A-Za-z0-9]{6}\\.(") + endings.join(QLatin1Char('|')) +
                                  QStringLiteral(")$"));
    }();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : names) {
        if (!leftover.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat named {};
        // Removed while this run holds its lock: no run takes it meanwhile.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtim.tv_sec >= kJustMadeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace

bool PdfOutputFile::create(const QString& target) {
    discard();
    direct_ = false;
    refused_ = false;
    target_ = target;
    QFileInfo info(target);
    if (info.isDir()) {
        error_ = QStringLiteral("这是一个文件夹");
        return false;
    }
    // A link is followed: the file it names is the one replaced, when it is
    // a PDF file. Any other file behind the link was not named by the user,
    // and a link to no file names none: it is not replaced by a file.
    if (info.isSymLink() && !info.exists()) {
        refused_ = true;
        error_ = QStringLiteral("输出文件“%1”是指向不存在的文件的链接：%2").arg(target, linkText(target));
        return false;
    }
    if (info.isSymLink()) {
        const QFileInfo named(info.canonicalFilePath());
        if (named.isFile() && !holdsPdf(named.filePath())) {
            refused_ = true;
            error_ = QStringLiteral("输出文件“%1”指向的不是PDF文件：%2")
                         .arg(target, linkText(target));
            return false;
        }
        info = named;
    }
    target_ = info.absoluteFilePath();
    if (info.exists() && !info.isFile()) {
        // A device or a pipe (/dev/null, a FIFO) takes the sheets as they
        // come: nothing may be renamed over it, and nothing can be taken
        // back from it.
        direct_ = true;
        path_ = target_;
        return true;
    }
    removeLeftovers(info.absolutePath());
    // The name ends as the target's does (.pdf unless it is the file of
    // another output format, a ZPL file), so that the printer writes PDF
    // whatever the default printer is.
    const OutputFormat* format = outputFormatOfFile(target);
    QTemporaryFile file(hiddenPattern(info, QLatin1String((format ? *format : outputFormats().front()).suffix)));
    file.setAutoRemove(false);
    if (!file.open()) {
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir()) error_ = QStringLiteral("文件夹“%1”不存在").arg(folder.filePath());
        else if (!folder.isWritable()) error_ = QStringLiteral("没有在文件夹“%1”里写文件的权限").arg(folder.filePath());
        else error_ = file.errorString();
        return false;
    }
    path_ = file.fileName();
    // Held on the file itself (a descriptor of its own), until it is put in
    // place or removed.
    lock_ = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
    file.close();
    return true;
}

void PdfOutputFile::unlock() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

namespace {

// The process's file creation mask, read without changing it: umask() can
// only be read by setting it, and for that moment every other thread would
// make its files with the mask set. Linux shows it in /proc/self/status
// (since 4.7); without that line the usual 022 is taken.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && mask <= 0777) return static_cast<mode_t>(mask);
        }
    }
    return 022;
}

}  // namespace

bool PdfOutputFile::commit() {
    if (path_.isEmpty()) return false;
    if (direct_) {
        path_.clear();
        return true;
    }
    // Temporary files are private to their owner; the result gets what the
    // file it replaces had (a file the user made private stays so), or what
    // a new file of the user gets.
    const QByteArray from = QFile::encodeName(path_);
    const QByteArray to = QFile::encodeName(QFileInfo(target_).absoluteFilePath());
    struct stat replaced {};
    const bool replacing = ::stat(to.constData(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    ::chmod(from.constData(), replacing ? (replaced.st_mode & 0777) : (0666 & ~currentUmask()));
    if (std::rename(from.constData(), to.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    path_.clear();
    unlock();
    return true;
}

void PdfOutputFile::discard() {
    if (path_.isEmpty()) return;
    if (!direct_) QFile::remove(path_);
    path_.clear();
    unlock();
}
