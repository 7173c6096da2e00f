#include "platform/ImageEncoding.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvex {
namespace {

void requirePixels(const CapturedImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        throw ImageEncodingError("the image has no pixels to encode");
    }
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> encodePNG(const CapturedImage& image) {
    requirePixels(image);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw ImageEncodingError("the PNG encoder cannot start");
    }
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
        rows[static_cast<size_t>(row)] =
            const_cast<png_bytep>(image.rgba.data() + static_cast<size_t>(row) * image.width * 4);
    }
    // libpng reports failures by jumping back here; nothing below owns memory that a jump leaks.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw ImageEncodingError("the PNG encoder failed");
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // The alpha byte of each pixel is dropped on the way out.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> encodeJPEG(const CapturedImage& image, double quality) {
    requirePixels(image);
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    if (!encoder) {
        throw ImageEncodingError("the JPEG encoder cannot start");
    }
    const double clamped = std::isnan(quality) ? 1.0 : std::clamp(quality, 0.0, 1.0);
    // libjpeg's scale runs from 1 to 100.
    const int level = std::max(1, static_cast<int>(std::lround(clamped * 100)));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(encoder.get(), image.rgba.data(), image.width, 0, image.height,
                                   TJPF_RGBA, &buffer, &size, TJSAMP_420, level, TJFLAG_FASTDCT);
    if (status != 0) {
        tjFree(buffer);
        throw ImageEncodingError(std::string("the JPEG encoder failed: ") +
                                 tjGetErrorStr2(encoder.get()));
    }
    std::vector<uint8_t> out(buffer, buffer + size);
    tjFree(buffer);
    return out;
}

}  // namespace orvex
