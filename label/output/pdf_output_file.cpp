#include "pdf_output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// The hidden file's name pattern beside the target: ".name-XXXXXX.pdf",
// with the name shortened (whole characters) so that the pattern fits the
// folder's longest file name.
QString hiddenPattern(const QFileInfo& target) {
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    const qsizetype room = (longest > 0 ? longest : 255) - qsizetype(sizeof(".-XXXXXX.pdf") - 1);
    QString base = target.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    }
    return target.absolutePath() + QStringLiteral("/.") + base + QStringLiteral("-XXXXXX.pdf");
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
    // a PDF file. Any other file behind the link was not named by the user.
    if (info.isSymLink() && info.exists()) {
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
    // The name ends in .pdf, so that the printer writes PDF whatever the
    // default printer is.
    QTemporaryFile file(hiddenPattern(info));
    file.setAutoRemove(false);
    if (!file.open()) {
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir()) error_ = QStringLiteral("文件夹“%1”不存在").arg(folder.filePath());
        else if (!folder.isWritable()) error_ = QStringLiteral("没有在文件夹“%1”里写文件的权限").arg(folder.filePath());
        else error_ = file.errorString();
        return false;
    }
    path_ = file.fileName();
    file.close();
    return true;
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
    // Temporary files are private to their owner; the result gets what a
    // new file of the user gets.
    const mode_t mask = currentUmask();
    const QByteArray from = QFile::encodeName(path_);
    const QByteArray to = QFile::encodeName(QFileInfo(target_).absoluteFilePath());
    ::chmod(from.constData(), 0666 & ~mask);
    if (std::rename(from.constData(), to.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    path_.clear();
    return true;
}

void PdfOutputFile::discard() {
    if (path_.isEmpty()) return;
    if (!direct_) QFile::remove(path_);
    path_.clear();
}
