#include "png_reader.h"

#include <QIODevice>

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace lk {

namespace {

// libpng reports errors by a long jump back into decode(); nothing with a
// destructor may live in the frames it jumps over, so the decoding works on
// plain pointers only. Errors and warnings are never printed: the caller
// says what went wrong, in the user's language.
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// The bytes come from the device; one that ends early is a file cut short.
void readFromDevice(png_structp png, png_bytep data, png_size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    const qint64 want = static_cast<qint64>(length);
    if (device->read(reinterpret_cast<char*>(data), want) != want) png_error(png, "the file ends early");
}

struct Decode {
    QIODevice* file = nullptr;
    QImage* image = nullptr;
    QSize* size = nullptr;    // set: only the header is read
    bool headerRead = false;  // errors from here on mean damaged data
    bool noMemory = false;
};

bool decode(png_structp png, png_infop info, Decode* d) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, d->file, readFromDevice);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    d->headerRead = true;
    if (d->size) {
        // libpng has checked the sides against its own limits (2^31 - 1).
        *d->size = QSize(static_cast<int>(width), static_cast<int>(height));
        return true;
    }

    if (bitDepth == 16) png_set_scale_16(png);
    if (bitDepth < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || transparentColour;
    // QImage's 32-bit formats hold 0xAARRGGBB in native byte order.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        if (alpha) png_set_swap_alpha(png);
        else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row layout");

    *d->image = QImage(static_cast<int>(width), static_cast<int>(height),
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (d->image->isNull()) {
        d->noMemory = true;
        return false;
    }
    // An interlaced picture arrives in passes over the same rows.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, d->image->scanLine(static_cast<int>(y)), nullptr);
    // The chunks after the picture, up to the end marker: a file cut short
    // after its last row is still incomplete.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool isPng(QIODevice& file) {
    unsigned char signature[8] = {};
    return file.seek(0) && file.read(reinterpret_cast<char*>(signature), 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

namespace {

PngReadResult readWith(QIODevice& file, Decode& d) {
    if (!isPng(file)) return PngReadResult::NotAPng;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return PngReadResult::NoMemory;
    }
    png_set_sig_bytes(png, 8);
    d.file = &file;
    const bool ok = decode(png, info, &d);
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) return PngReadResult::Ok;
    if (d.noMemory) return PngReadResult::NoMemory;
    return d.headerRead ? PngReadResult::Damaged : PngReadResult::NotAPng;
}

}  // namespace

PngReadResult readPngSize(QIODevice& file, QSize* size) {
    QSize s;
    Decode d;
    d.size = &s;
    const PngReadResult result = readWith(file, d);
    if (result == PngReadResult::Ok) *size = s;
    if (result != PngReadResult::NotAPng) return result;
    // libpng reads the chunks up to the picture data before it answers: a
    // file that starts as a PNG (its signature and the header chunk) and
    // fails there is a damaged PNG.
    char header[16] = {};
    const bool started = file.seek(0) && file.read(header, sizeof header) == qint64{sizeof header} &&
                         png_sig_cmp(reinterpret_cast<png_const_bytep>(header), 0, 8) == 0 &&
                         std::memcmp(header + 8, "\0\0\0\x0DIHDR", 8) == 0;
    return started ? PngReadResult::Damaged : result;
}

PngReadResult readPng8(QIODevice& file, QImage* image) {
    *image = QImage();
    Decode d;
    d.image = image;
    const PngReadResult result = readWith(file, d);
    if (result != PngReadResult::Ok) *image = QImage();
    return result;
}

}  // namespace lk
