#pragma once
// A picture file opened for reading, read with ordinary reads (never mapped:
// a mapped file that another program shortens kills the reader with SIGBUS).
// Its size is noted when it is opened, and every check of the picture is made
// against that size; a file found shorter later (a read that ends early, or
// a smaller size once the reading is done) has been cut while it was read,
// and its picture must not be trusted: the decoders fill what they miss with
// grey or black and report nothing.

#include <QFile>

namespace lk {

class PictureFile : public QFile {
public:
    explicit PictureFile(const QString& path) : QFile(path) {}

    // Opens the file for reading, only if it is a regular file (a FIFO or a
    // device would block the reader or never end), and notes its size.
    bool openForReading();
    // The size the file had when it was opened.
    qint64 openedSize() const { return openedSize_; }
    // Whether the file has been found shorter than it was when opened.
    bool shrunk() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    qint64 openedSize_ = 0;
    bool shortRead_ = false;
};

}  // namespace lk
