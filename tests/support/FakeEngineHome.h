#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "engine/OXEngine.h"
#include "platform/fake/FakeDesktop.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// The engine on the simulated desktop, in a temporary home, on a manual clock, with the main loop
// as the executor's worker: every run happens on the test's thread when the loop is driven. The
// document is built in `store` before startEngine(); saves land in `saved`, or throw "disk full"
// while `failSaves` is set. Test fixtures derive from it beside ::testing::Test.
class FakeEngineHome {
  public:
    FakeEngineHome() = default;
    ~FakeEngineHome() { dropEngine(); }
    FakeEngineHome(const FakeEngineHome&) = delete;
    FakeEngineHome& operator=(const FakeEngineHome&) = delete;

    // The configuration startEngine() uses when given none, for tests that change one member.
    OXEngineConfiguration configuration() {
        OXEngineConfiguration config;
        config.worker = &loop;
        config.storage.loadAtStart = [this] { return store; };
        config.storage.save = [this](const DataStore& document) {
            if (failSaves) {
                throw std::runtime_error("disk full");
            }
            saved.push_back(document);
        };
        return config;
    }

    // Builds the engine and, unless `runLoop` is false, lets it start itself.
    void startEngine(std::optional<OXEngineConfiguration> config = std::nullopt,
                     bool runLoop = true) {
        engine = OXEngine::create(loop, platform, home.paths(),
                                  config ? std::move(*config) : configuration());
        if (runLoop) {
            driver.runUntilIdle();
        }
    }

    // Lets the engine go, and the process-wide handle to it with it.
    void dropEngine() {
        engine.reset();
        OXEngine::resetShared();
    }

    TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);

    DataStore store;
    std::vector<DataStore> saved;
    bool failSaves = false;
    std::shared_ptr<OXEngine> engine;
};

}  // namespace orvex::testing
