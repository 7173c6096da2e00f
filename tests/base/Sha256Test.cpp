#include <gtest/gtest.h>

#include <string>

#include "base/Sha256.h"

namespace orvex {
namespace {

TEST(Sha256Test, GivesTheStandardDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Lengths around the block and padding boundaries, where the length must move to a second last
// block; the digests are another implementation's.
TEST(Sha256Test, PadsEveryLengthAroundTheBlockBoundaries) {
    struct Case {
        std::size_t length;
        const char* digest;
    };
    const Case cases[] = {
        {1, "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a"},
        {55, "86bdf1401483a3d48aa0b853de242db9073b3e9e190bd1c8073abf0eba3d3ea7"},
        {56, "3682950d356858453c48a040cf03790b27a8a5bb541df1c7b2741140f1ca041d"},
        {57, "a1a4f023df6eac2b87153a848c362a381988a3034d6078abb92b1c5618f08def"},
        {63, "308f063ec4dcb7154b236d356430791a13a7b3001d6a375dcfd686368c68950f"},
        {64, "197a5d2e6d3bc917955f5c5f4fd66bf316cb07ee58f6110a730c08c11b5563e0"},
        {65, "0e0450689e33dcf6ce90264391ad6f82e0efe546579e57c0fe8dc759a37fe26a"},
        {111, "efba2da7debf9e1b7180afc08ec4a93274e7ef39a98784adb181b8e70f48f660"},
        {119, "de55d54be9f6c0db65425d6e308db6ba9e8eea6e35b070e2dcd39919b668ff9c"},
        {120, "033f2213655dffe41d5824f3babf21b7f7dcb731d1c6ff1835b4937b2a16db00"},
        {127, "e11b02085cb403ba057be515f657dd7ccd525faa3f46eea4f3c1b80e1e0afc07"},
        {128, "22a665a43655bc61baeb62241a1bb247b0d8ce7c6352dbcbb035e73b99c310b2"},
        {129, "2b663e72b7901994a87ff501473d3e796cca3fe69e39bdcb0419ef4c70d69003"},
    };
    for (const Case& item : cases) {
        std::string data;
        for (std::size_t i = 0; i < item.length; ++i) {
            data.push_back(static_cast<char>((i * 131 + item.length) & 0xff));
        }
        EXPECT_EQ(sha256Hex(data), item.digest) << item.length;
    }
}

}  // namespace
}  // namespace orvex
