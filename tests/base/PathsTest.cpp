#include <gtest/gtest.h>

#include <map>

#include "base/Paths.h"

namespace orvex {
namespace {

PathRoots rootsFrom(std::map<std::string, std::string> variables) {
    return PathRoots::fromEnvironment([&](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    });
}

TEST(PathsTest, DefaultsFollowTheXdgRulesUnderHome) {
    const auto roots = rootsFrom({{"HOME", "/home/ada"}});
    EXPECT_EQ(roots.dataHome, "/home/ada/.local/share");
    EXPECT_EQ(roots.stateHome, "/home/ada/.local/state");
    EXPECT_EQ(roots.configHome, "/home/ada/.config");
    EXPECT_FALSE(roots.cloudDirectory.has_value());
}

TEST(PathsTest, EveryRootCanBeOverriddenAndRelativeValuesAreIgnored) {
    const auto roots = rootsFrom({{"HOME", "/home/ada"},
                                  {"XDG_DATA_HOME", "/tmp/t/data"},
                                  {"XDG_STATE_HOME", "relative/state"},
                                  {"XDG_CONFIG_HOME", "/tmp/t/config"},
                                  {"ORVEX_CLOUD_DIR", "/tmp/t/cloud"}});
    EXPECT_EQ(roots.dataHome, "/tmp/t/data");
    EXPECT_EQ(roots.stateHome, "/home/ada/.local/state");
    EXPECT_EQ(roots.configHome, "/tmp/t/config");
    EXPECT_EQ(roots.cloudDirectory, std::filesystem::path("/tmp/t/cloud"));
}

TEST(PathsTest, ProductFoldersKeepTheirNames) {
    const Paths paths(rootsFrom({{"HOME", "/h"}}));
    EXPECT_EQ(paths.documentFolder(), "/h/.local/share/Orvex2");
    EXPECT_EQ(paths.supportFolder(), "/h/.local/share/OrvexPro");
    EXPECT_EQ(paths.channelFolder(), "/h/.local/share/Orvex");
    EXPECT_EQ(paths.skillsAndManualsFolder(), "/h/.local/share/Orvex Pro");
    EXPECT_EQ(paths.coachCacheFolder(), "/h/.local/share/Fernwick/Lanterna");
    EXPECT_EQ(paths.logsFolder(), "/h/.local/state/Logs/OrvexPro");
    EXPECT_EQ(paths.preferencesFolder(), "/h/.config/Preferences");
}

}  // namespace
}  // namespace orvex
