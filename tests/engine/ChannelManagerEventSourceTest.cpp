#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "OXEngineFixture.h"
#include "channels/ChannelManager.h"
#include "channels/WebhookClient.h"
#include "engine/ChannelManagerEventSource.h"
#include "secrets/InMemorySecretBackend.h"
#include "support/LogCapture.h"

namespace orvex::engine_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The channel manager attached to an engine as the daemon attaches it, with the local webhook
// on a free loopback port letting the Discord user "D1" run shortcuts.
class ChannelManagerEventSourceTest : public OXEngineFixture {
  protected:
    std::shared_ptr<SecretBackend> previousSecrets = SecretBackend::shared();
    orvex::testing::LogCapture log;
    std::shared_ptr<ChannelManager> channels;
    uint16_t port = orvex::testing::freeLoopbackPort();

    void SetUp() override {
        SecretBackend::setShared(std::make_shared<InMemorySecretBackend>());
        const std::filesystem::path file = ChannelManager::defaultStoreFile(home.paths());
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << R"({"isGloballyEnabled":true,"webhookPort":)" << port
                            << R"(,"channels":[{"type":"discord","isEnabled":true,)"
                            << R"("allowedSenders":["D1"],"commandPrefix":"run "}]})";
        channels = ChannelManager::create(loop, file);
    }
    void TearDown() override {
        channels->stop();
        EXPECT_TRUE(
            orvex::testing::runLoopUntil(loop, [&] { return channels->liveTransferCount() == 0; }));
        OXEngineFixture::TearDown();
        SecretBackend::setShared(previousSecrets);
    }

    std::string post(const std::string& text) {
        orvex::testing::WebhookClient client(port);
        client.send(orvex::testing::webhookPost(
            *channels->resolvedWebhookAuthToken(),
            R"({"content":")" + text + R"(","author":{"id":"D1","username":"dee"}})"));
        return client.answer(loop);
    }
};

TEST_F(ChannelManagerEventSourceTest, AMessageRunsTheShortcutThroughTheEngineUntilItStops) {
    addShortcut("Morning", {addAction("morning")});
    makeEngine(configuration(), false);
    engine->addEventSource(std::make_shared<ChannelManagerEventSource>(channels));
    driver.runUntilIdle();
    ASSERT_TRUE(engine->isRunning());
    ASSERT_TRUE(channels->isRunning());

    EXPECT_THAT(post("run morning"), StartsWith("HTTP/1.1 200 OK"));
    driver.advance(OXEngine::runRequestDelay);
    EXPECT_THAT(ran, ElementsAre("morning"));

    // A shortcut added while running is found without a restart.
    DataStore edited = engine->dataStore();
    const EntityID evening = edited.takeNextID(EntityKind::action);
    edited.actions.push_back(Action{.id = evening,
                                    .name = "evening",
                                    .pluginClass = kRecord,
                                    .params = {{"label", "evening"}}});
    edited.shortcuts.push_back(Shortcut{.id = edited.takeNextID(EntityKind::shortcut),
                                        .name = "Evening",
                                        .actions = {ActionReference{.id = evening}}});
    engine->setDataStore(edited);
    driver.runUntilIdle();
    EXPECT_THAT(post("run Evening"), StartsWith("HTTP/1.1 200 OK"));
    driver.advance(OXEngine::runRequestDelay);
    EXPECT_THAT(ran, ElementsAre("morning", "evening"));

    engine->stop();
    EXPECT_FALSE(channels->isRunning());
    EXPECT_THROW(orvex::testing::WebhookClient client(port), std::runtime_error);
}

}  // namespace
}  // namespace orvex::engine_test
