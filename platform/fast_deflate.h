#pragma once
// Qt's PDF engine compresses every page's content stream with zlib at its
// default level, and offers no setting for it. A page of labels is a few
// kilobytes of short, repetitive drawing operators: zlib's fastest level
// packs them nearly as well in a fraction of the time, and with a smaller
// window and hash table each stream also starts without clearing a quarter
// of a megabyte first.
//
// While a FastDeflate lives on a thread, every zlib stream that thread
// starts with deflateInit() is made that way: this program's own
// deflateInit_, found before zlib's by the dynamic linker, passes the
// fastest settings on to zlib's deflateInit2_. Streams started on other
// threads, outside the scope or with deflateInit2() keep zlib's own
// settings. Either way the data is ordinary deflate that every reader takes.

namespace lk {

class FastDeflate {
public:
    FastDeflate();
    ~FastDeflate();
    FastDeflate(const FastDeflate&) = delete;
    FastDeflate& operator=(const FastDeflate&) = delete;

    // Whether streams started on this thread now are made fast.
    static bool active();
};

}  // namespace lk
