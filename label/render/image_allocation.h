#pragma once
// An image Qt cannot allocate comes back null, and a painter on it draws
// nothing: a label drawn into it would print blank. Drawing code takes such
// an image for what it is, an allocation failure, and the run ends with
// std::bad_alloc as when any other allocation fails.

#include <QImage>

#include <new>

namespace lk {

inline void requireAllocated(const QImage& image) {
    if (image.isNull()) throw std::bad_alloc();
}

}  // namespace lk
