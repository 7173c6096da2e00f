/*
 * Encodes a small test picture and reads it back with the decoders of ImageDecoding.h. PNG must
 * return identical pixels, JPEG the right size and nearly the right colours, and both must refuse
 * an image whose pixels are missing or too few.
 */
#include <gtest/gtest.h>

#include "platform/ImageDecoding.h"
#include "platform/ImageEncoding.h"

namespace orvex {
namespace {

// Four coloured quadrants on an odd size, so that rows and JPEG blocks do not line up.
CapturedImage quadrants(int width, int height) {
    CapturedImage image{width, height,
                        std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    const uint32_t colours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each half contributes 0 or 1, giving an index from 0 to 3. At width 101, x = 50
            // gives 100 / 101 = 0 and x = 51 gives 102 / 101 = 1.
            const uint32_t colour = colours[(x * 2 / width) + 2 * (y * 2 / height)];
            uint8_t* pixel = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            pixel[0] = colour >> 24;
            pixel[1] = (colour >> 16) & 0xFF;
            pixel[2] = (colour >> 8) & 0xFF;
            // The picture is fully opaque, as JPEG cannot store transparency.
            pixel[3] = 0xFF;
        }
    }
    return image;
}

TEST(ImageEncodingTest, PNGIsLosslessAndJPEGKeepsTheColoursAtEveryQuality) {
    const CapturedImage image = quadrants(101, 67);
    EXPECT_EQ(testing::decodePNG(encodePNG(image)), image);
    size_t smallest = SIZE_MAX;
    for (const double quality : {0.0, 0.8, 1.0, 7.0}) {
        SCOPED_TRACE(quality);
        const std::vector<uint8_t> bytes = encodeJPEG(image, quality);
        const CapturedImage decoded = testing::decodeJPEG(bytes);
        ASSERT_EQ(decoded.width, 101);
        ASSERT_EQ(decoded.height, 67);
        // The lowest quality shifts colours visibly, so it is allowed 80 steps per channel and the
        // others 8.
        const int tolerance = quality < 0.5 ? 80 : 8;
        // Both probes, in the red and the white quadrant, lie well away from the borders, where
        // JPEG blurs neighbouring colours.
        EXPECT_TRUE(testing::closeColour(decoded.pixel(20, 15), 0xFF0000FF, tolerance));
        EXPECT_TRUE(testing::closeColour(decoded.pixel(80, 50), 0xFFFFFFFF, tolerance));
        smallest = std::min(smallest, bytes.size());
        if (quality == 0.0) {
            EXPECT_EQ(bytes.size(), smallest);
        }
    }
    // Above 1 is clamped to the best quality.
    EXPECT_EQ(encodeJPEG(image, 7.0), encodeJPEG(image, 1.0));
}

TEST(ImageEncodingTest, AnImageWithoutPixelsIsRefused) {
    // One image has no size at all; the other claims 3x3 pixels, which need 36 bytes, but carries
    // 5.
    const CapturedImage broken[] = {{}, {3, 3, std::vector<uint8_t>(5)}};
    for (const CapturedImage& image : broken) {
        EXPECT_THROW(encodePNG(image), ImageEncodingError);
        EXPECT_THROW(encodeJPEG(image, 0.8), ImageEncodingError);
    }
}

}  // namespace
}  // namespace orvex
