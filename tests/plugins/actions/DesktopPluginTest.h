#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/LoopDriver.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/ActionPlugin.h"

namespace orvex {

// Runs plug-ins on a simulated desktop, driving the main loop on a manual clock, and reads back
// what the desktop was asked to do.
class DesktopPluginTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    std::shared_ptr<const Platform> platform =
        std::make_shared<const Platform>(fake::makeFakePlatform(loop, &desktop));
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    std::vector<PluginResult> results;

    ActionContext context() {
        return ActionContext{.platform = platform, .loop = &loop, .stop = stop};
    }

    // Starts the action and lets the loop run what it queued; the results so far.
    const std::vector<PluginResult>& start(ActionPlugin& plugin, const Parameters& params) {
        results.clear();
        plugin.start(params, context(),
                     [this](PluginResult result) { results.push_back(std::move(result)); });
        driver.runUntilIdle();
        return results;
    }

    // Runs the action to its end, on the manual clock, and returns its one result.
    PluginResult run(ActionPlugin& plugin, const Parameters& params) {
        start(plugin, params);
        driver.advance(std::chrono::seconds(5));
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? PluginResult::done() : results.front();
    }

    // The journal's lines that start with one of the prefixes ("post-key", "open-url").
    std::vector<std::string> journal(std::vector<std::string_view> prefixes) const {
        std::vector<std::string> found;
        for (const std::string& line : desktop->journalLines()) {
            for (std::string_view prefix : prefixes) {
                if (line.starts_with(prefix)) {
                    found.push_back(line);
                    break;
                }
            }
        }
        return found;
    }
};

}  // namespace orvex
