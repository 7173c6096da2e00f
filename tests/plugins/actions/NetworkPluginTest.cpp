/*
 * Switches and joins wireless networks through the plug-in, with passwords kept in an in-memory
 * secret store. SetUp installs that store as the shared one, and the plug-in has to find there the
 * password that a marker in the parameters refers to. The journal tells whether a password was
 * passed on, not which one.
 */
#include <gmock/gmock.h>

#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/NetworkPlugin.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/NetworkCredentialStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class NetworkPluginTest : public DesktopPluginTest {
  protected:
    void SetUp() override { SecretBackend::setShared(secrets); }
    // The shared backend is set through a static call and would outlast this fixture, so it is
    // taken back after the test.
    void TearDown() override { SecretBackend::setShared(nullptr); }

    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    NetworkPlugin plugin;
};

TEST_F(NetworkPluginTest, WifiIsSwitchedAndJoinedWithTheStoredPassword) {
    Parameters stored{{"action", "joinWifi"}, {"ssid", "Office"}, {"password", "s3cret-pass"}};
    // migrate() moves the password into the store and leaves a marker in the same parameters. Both
    // checks end the test on failure, because the join below would otherwise not show that a
    // marker is resolved.
    ASSERT_TRUE(NetworkCredentialStore::migrate(stored));
    ASSERT_TRUE(SecretMarker::isMarker(*stored.at("password").stringValue()));
    // An empty password counts as none, so Guest is joined with withPassword false; "hidden" is
    // false unless given.
    const std::pair<Parameters, std::string> cases[] = {
        {{{"action", "wifiOff"}}, "wifiPowerSet {\"enabled\":false}"},
        {{{"action", "wifiOn"}}, "wifiPowerSet {\"enabled\":true}"},
        {stored, "wifiJoined {\"hidden\":false,\"ssid\":\"Office\",\"withPassword\":true}"},
        {{{"action", "joinWifi"}, {"ssid", "Guest"}, {"password", ""}, {"hidden", true}},
         "wifiJoined {\"hidden\":true,\"ssid\":\"Guest\",\"withPassword\":false}"},
    };
    for (const auto& [params, line] : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, params), PluginResult::done());
        EXPECT_THAT(journal({"wifi"}), ElementsAre(line));
    }
}

TEST_F(NetworkPluginTest, ParametersAreCheckedBeforeTheNetworkManagerIsAsked) {
    // A well-formed marker for an account that was never put into this test's new store.
    const std::string gone =
        SecretMarker::forAccount(std::string(NetworkCredentialStore::accountPrefix) +
                                 "0F2C5A6E-8D7B-4C1A-9E3F-2B4D6A8C0E1F");
    // The texts are parts of the messages, compared with HasSubstr. The name of 33 letters is one
    // byte over the limit of 32.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"action\" is missing"},
        {{{"action", "airplane"}}, "The parameter \"action\" must be one of"},
        {{{"action", "joinWifi"}}, "The parameter \"ssid\" is missing"},
        {{{"action", "joinWifi"}, {"ssid", std::string(33, 'x')}},
         "The parameter \"ssid\" is longer than 32 bytes"},
        {{{"action", "joinWifi"}, {"ssid", "Office"}, {"password", gone}},
         "The parameter \"password\" is not found in the secret store"},
    };
    for (const auto& [params, message] : cases) {
        const PluginResult result = run(plugin, params);
        // Has to end the test when the result is no failure, since the next line reads the
        // failure's message.
        ASSERT_TRUE(result.is<PluginResult::Failure>()) << result.description();
        EXPECT_THAT(result.as<PluginResult::Failure>()->message, HasSubstr(message));
    }
    EXPECT_THAT(journal({"wifi"}), IsEmpty());
}

TEST_F(NetworkPluginTest, TheNetworkManagersRefusalIsTheFailureAndNeverHoldsThePassword) {
    auto refusing = std::make_shared<Platform>(*platform);
    refusing->networkControl = unavailableNetworkControl("NetworkManager is not running");
    platform = refusing;
    const PluginResult result =
        run(plugin, {{"action", "joinWifi"}, {"ssid", "Office"}, {"password", "s3cret-pass"}});
    EXPECT_EQ(result, PluginResult::failure("NetworkManager is not running"));
    // Looking for the first part of the password also catches a message that quotes it cut short.
    EXPECT_THAT(result.description(), Not(HasSubstr("s3cret")));
}

}  // namespace
}  // namespace orvex
