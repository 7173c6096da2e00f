/*
 * Checks how the plugin classifies its commands, how it forwards them to an installed handler, and
 * how results describe themselves. The handler here only records its calls, so the tests can tell
 * a forwarded command from one that was refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugins/actions/OrvexPlugin.h"

namespace orvex {
namespace {

TEST(OrvexPluginTest, OnlyHistoryReplaysAreHistoryControl) {
    // Only the command itself counts, compared with case: "lastAction" as a shortcut's name
    // doesn't qualify, nor does "LastAction".
    const std::pair<Parameters, bool> cases[] = {
        {{{"command", "lastAction"}}, true},
        {{{"command", "previousAction"}}, true},
        {{{"command", "toggleEngine"}}, false},
        {{{"command", "runByName"}, {"shortcutName", "lastAction"}}, false},
        {{{"command", "LastAction"}}, false},
        {{}, false},
    };
    for (const auto& [params, expected] : cases) {
        EXPECT_EQ(OrvexPlugin::isHistoryControl(params), expected);
    }
}

TEST(OrvexPluginTest, ExecutePassesTheRequestToTheInstalledHandler) {
    OrvexPlugin plugin;
    // Without a handler even a known command fails, so this check has to come before one is
    // installed.
    EXPECT_EQ(plugin.execute({{"command", "toggleEngine"}}),
              PluginResult::failure("The Orvex engine is not available"));

    std::vector<std::pair<std::string, std::optional<std::string>>> requests;
    plugin.setControlHandler(
        [&requests](const std::string& command, const std::optional<std::string>& name) {
            requests.emplace_back(command, name);
        });
    EXPECT_EQ(plugin.execute({{"command", "runByName"}, {"shortcutName", "Mail"}}),
              PluginResult::done());
    EXPECT_EQ(plugin.execute({{"command", "lastAction"}}), PluginResult::done());
    EXPECT_TRUE(plugin.execute({{"command", "reboot"}}).is<PluginResult::Failure>());
    EXPECT_TRUE(plugin.execute({}).is<PluginResult::Failure>());
    // Four commands were executed but only two may reach the handler: "reboot" and the missing
    // command fail before it. The assertion stops the test here if fewer arrived, as the lines
    // below index into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0],
              (std::pair<std::string, std::optional<std::string>>{"runByName", "Mail"}));
    EXPECT_EQ(requests[1].second, std::nullopt);
}

TEST(OrvexPluginTest, ResultDescriptionsNameTheCase) {
    EXPECT_EQ(PluginResult::success("hi").description(), "success(\"hi\")");
    EXPECT_EQ(PluginResult::condition(false).description(), "condition(false)");
    EXPECT_EQ(PluginResult::failure("no").description(), "failure(\"no\")");
    EXPECT_EQ(PluginResult::done().description(), "done");
    EXPECT_EQ(PluginResult::stop().description(), "stop");
}

}  // namespace
}  // namespace orvex
