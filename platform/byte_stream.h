#pragma once
// Reads a device's bytes in blocks for a walk through a file's structure:
// one byte at a time, runs skipped, and a search for the next byte of a
// value, without holding the file whole.

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace lk {

class ByteStream {
public:
    explicit ByteStream(QIODevice& device) : device_(device), block_(kBlock, Qt::Uninitialized) {}

    // The next byte, or -1 at the end of the data.
    int get() {
        if (at_ == length_ && !fill()) return -1;
        return static_cast<unsigned char>(block_[at_++]);
    }
    // The next byte without taking it, or -1.
    int peek() {
        if (at_ == length_ && !fill()) return -1;
        return static_cast<unsigned char>(block_[at_]);
    }
    // Passes over count bytes; false when the data ends first.
    bool skip(qint64 count) {
        while (count > 0) {
            if (at_ == length_ && !fill()) return false;
            const qint64 step = std::min(count, length_ - at_);
            at_ += step;
            count -= step;
        }
        return true;
    }
    // Moves to the next byte of the value (which get() then returns);
    // false when the data ends first.
    bool seekByte(unsigned char value) {
        for (;;) {
            if (at_ == length_ && !fill()) return false;
            const void* hit = std::memchr(block_.constData() + at_, value, static_cast<size_t>(length_ - at_));
            if (hit) {
                at_ = static_cast<const char*>(hit) - block_.constData();
                return true;
            }
            at_ = length_;
        }
    }

private:
    static constexpr qint64 kBlock = 1 << 16;
    bool fill() {
        const qint64 n = device_.read(block_.data(), kBlock);
        at_ = 0;
        length_ = n > 0 ? n : 0;
        return length_ > 0;
    }
    QIODevice& device_;
    QByteArray block_;
    qint64 at_ = 0;
    qint64 length_ = 0;
};

}  // namespace lk
