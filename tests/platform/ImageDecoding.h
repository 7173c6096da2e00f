/*
 * Decodes PNG and JPEG bytes to tightly packed RGBA with four bytes per pixel, and compares
 * colours with a tolerance for lossy formats. Both decoders first read the header to learn the
 * size, then allocate the buffer and fill it, and throw std::runtime_error when either step fails.
 */
#pragma once

#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/ScreenCapture.h"

namespace orvex::testing {

// Reads encoded images back into RGBA pixels, with the libraries' own decoders, so that tests
// check what a viewer of the file would see.
inline CapturedImage decodePNG(const std::vector<uint8_t>& bytes) {
    png_image image{};
    // libpng refuses the struct unless the version is set before reading begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        throw std::runtime_error("not a PNG file");
    }
    // Asking for RGBA here makes libpng convert whatever the file holds. It must precede
    // PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    CapturedImage decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        throw std::runtime_error("the PNG file is damaged");
    }
    return decoded;
}

inline CapturedImage decodeJPEG(const std::vector<uint8_t>& bytes) {
    tjhandle decoder = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    CapturedImage decoded;
    if (tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourspace) == 0) {
        decoded.width = width;
        decoded.height = height;
        decoded.rgba.resize(static_cast<size_t>(width) * height * 4);
        if (tjDecompress2(decoder, bytes.data(), bytes.size(), decoded.rgba.data(), width, 0,
                          height, TJPF_RGBA, 0) != 0) {
            // Clearing the result sets the width back to 0, which marks failure below, so the
            // decoder is destroyed before anything is thrown.
            decoded = {};
        }
    }
    tjDestroy(decoder);
    if (decoded.width == 0) {
        throw std::runtime_error("not a readable JPEG file");
    }
    return decoded;
}

// Whether two 0xRRGGBBAA colours differ by at most `tolerance` in each channel.
inline bool closeColour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        // The channels are subtracted as signed integers, so 0x10 against 0x20 gives -16 instead
        // of wrapping round to a huge unsigned number.
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace orvex::testing
