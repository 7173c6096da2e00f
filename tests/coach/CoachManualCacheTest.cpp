/*
 * Checks how the manual is cached as a text file, a timestamp file and a version kept in the user
 * defaults. Reading it back also cleans up: a cache that fails a check is deleted.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "coach/manual/CoachManualCache.h"
#include "platform/linux/FileUserDefaults.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::TemporaryHome;

class CoachManualCacheTest : public ::testing::Test {
  protected:
    std::string repeated(const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    }

    TemporaryHome home;
    ManualClock clock;
    FileUserDefaults defaults{home.paths().userDefaultsFile()};
    // The verdict of the completeness check, read anew at each call.
    bool complete = true;
    // Declared last because it is built from the members above, which must exist first.
    CoachManualCache cache{home.paths(), defaults, [this](const std::string&) { return complete; },
                           clock};
};

TEST_F(CoachManualCacheTest, WritesTheTextItsMomentAndTheVersion) {
    cache.write("the manual");
    EXPECT_EQ(cache.folder(), home / "data" / "Fernwick" / "Lanterna");
    EXPECT_EQ(readFile(cache.folder() / "orvex-manual-cache.txt"), "the manual");
    // 2026-01-01T00:00:00Z in seconds since 1970.
    EXPECT_EQ(readFile(cache.folder() / "orvex-manual-cache-timestamp.txt"), "1767225600.000000");
    EXPECT_EQ(defaults.stringValue("coach-manual-version"), "2026-06-setup-guides");
}

TEST_F(CoachManualCacheTest, UsesOnlyACompleteManualOfTheCurrentVersion) {
    struct Case {
        const char* name;
        std::string text;
        const char* version;
        bool complete;
        bool used;
    };
    // The text must be longer than 200 characters, counted as characters: 200 times "é" is 400
    // bytes in UTF-8 and is still refused.
    const std::vector<Case> cases{
        {"200 characters", repeated("é", 200), "2026-06-setup-guides", true, false},
        {"201 characters", repeated("é", 201), "2026-06-setup-guides", true, true},
        {"another version", repeated("a", 500), "2025-01-first", true, false},
        {"incomplete", repeated("a", 500), "2026-06-setup-guides", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        cache.write(test.text);
        // Set after write(), which stores the current version itself and would overwrite this one.
        defaults.setValue("coach-manual-version", test.version);
        complete = test.complete;
        EXPECT_EQ(cache.usableManual(), test.used ? std::optional(test.text) : std::nullopt);
        // A cache that cannot be used is gone; one that can stays.
        EXPECT_EQ(std::filesystem::exists(cache.folder() / "orvex-manual-cache.txt"), test.used);
        EXPECT_EQ(std::filesystem::exists(cache.folder() / "orvex-manual-cache-timestamp.txt"),
                  test.used);
    }
    // The last case removed its files, so there is nothing left to use.
    EXPECT_EQ(cache.usableManual(), std::nullopt);
}

}  // namespace
}  // namespace orvex
