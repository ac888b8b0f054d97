#include "fast_deflate.h"

#include <zlib.h>

namespace {

thread_local int scopes = 0;

// The fastest level; a 4 KB window (a page's stream is about that long) and
// a hash table of 4,096 entries: 32 KB of state instead of 256 KB.
constexpr int kLevel = 1;
constexpr int kWindowBits = 12;
constexpr int kMemLevel = 5;

}  // namespace

namespace lk {

FastDeflate::FastDeflate() { ++scopes; }
FastDeflate::~FastDeflate() { --scopes; }
bool FastDeflate::active() { return scopes > 0; }

}  // namespace lk

// zlib's deflateInit() is this function; zlib's own is exactly the second
// call below. Both keep zlib's version check.
extern "C" int deflateInit_(z_streamp strm, int level, const char* version, int stream_size) {
    if (scopes > 0)
        return deflateInit2_(strm, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY, version,
                             stream_size);
    return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, stream_size);
}
