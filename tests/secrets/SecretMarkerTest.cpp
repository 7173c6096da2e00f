/*
 * Runs a table of texts through SecretMarker to pin down which count as a marker, which as a
 * plaintext secret and which as neither, then checks that an account name survives the trip
 * through forAccount and account.
 */
#include <gtest/gtest.h>

#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

TEST(SecretMarkerTest, RecognisesMarkersAndPlaintext) {
    struct Case {
        std::string text;
        bool marker;
        bool plaintext;
    };
    // Near misses such as a marker with a bare colon count as plaintext, while empty text is
    // neither.
    const Case cases[] = {
        {std::string(SecretMarker::keychain), true, false},
        {SecretMarker::forAccount("ai-action-api-key-1"), true, false},
        {std::string(SecretMarker::keychain) + ":", false, true},
        {std::string(SecretMarker::keychain) + "x", false, true},
        {"sk-live-123", false, true},
        {"   ", false, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretMarker::isMarker(c.text), c.marker) << c.text;
        EXPECT_EQ(SecretMarker::isPlaintextSecret(c.text), c.plaintext) << c.text;
    }
    EXPECT_EQ(SecretMarker::account(SecretMarker::forAccount("acct")), "acct");
    EXPECT_EQ(SecretMarker::account(SecretMarker::keychain), std::nullopt);
}

}  // namespace
}  // namespace orvex
