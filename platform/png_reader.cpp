#include "png_reader.h"

#include <QFile>

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace lk {

namespace {

// libpng reports errors by a long jump back into decode(); nothing with a
// destructor may live in the frames it jumps over, so the decoding works on
// plain pointers only.
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

struct Decode {
    std::FILE* file = nullptr;
    QImage* image = nullptr;
    bool headerRead = false;  // errors from here on mean damaged data
    bool noMemory = false;
};

bool decode(png_structp png, png_infop info, Decode* d) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, d->file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    d->headerRead = true;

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

PngReadResult readPng8(const QString& path, QImage* image) {
    *image = QImage();
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return PngReadResult::NotAPng;
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(file);
        return PngReadResult::NotAPng;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        std::fclose(file);
        return PngReadResult::NoMemory;
    }
    png_set_sig_bytes(png, 8);
    Decode d;
    d.file = file;
    d.image = image;
    const bool ok = decode(png, info, &d);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (ok) return PngReadResult::Ok;
    *image = QImage();
    if (d.noMemory) return PngReadResult::NoMemory;
    return d.headerRead ? PngReadResult::Damaged : PngReadResult::NotAPng;
}

}  // namespace lk
