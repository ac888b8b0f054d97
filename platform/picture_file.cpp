#include "picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lk {

bool PictureFile::openForReading() {
    shortRead_ = false;
    openedSize_ = 0;
    // Looking first opens nothing: opening a FIFO would wait for a writer.
    struct stat before {};
    if (::stat(QFile::encodeName(fileName()).constData(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    if (!open(QIODevice::ReadOnly)) return false;
    // The file may have been replaced since it was looked at.
    struct stat opened {};
    if (::fstat(handle(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close();
        return false;
    }
    openedSize_ = opened.st_size;
    return true;
}

bool PictureFile::shrunk() const {
    if (shortRead_) return true;
    struct stat now {};
    return isOpen() && ::fstat(handle(), &now) == 0 && now.st_size < openedSize_;
}

qint64 PictureFile::readData(char* data, qint64 maxSize) {
    const qint64 n = QFile::readData(data, maxSize);
    if (n < maxSize) {
        // Fewer bytes than asked for: the end of the file, or an error. Where
        // the read stopped tells whether the file still reaches its size.
        const off_t at = ::lseek(handle(), 0, SEEK_CUR);
        if (n < 0 || at < 0 || at < openedSize_) shortRead_ = true;
    }
    return n;
}

}  // namespace lk
