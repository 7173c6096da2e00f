#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/FileSecretStore.h"
#include "platform/linux/SecretServiceStore.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

TEST(SecretStoreSelectionTest, WithoutASessionBusSecretsGoToTheFile) {
    testing::TemporaryHome home;
    // No bus address and a runtime folder without a bus socket: no session bus at all.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", home.root().c_str(), 1);
    EXPECT_FALSE(SecretServiceStore::isReachable());

    auto store = makeSecretStore(home.paths());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->backendName(), "file");
    store->write("svc", "account", "value");
    EXPECT_TRUE(std::filesystem::exists(FileSecretStore::defaultFile(home.paths())));
    EXPECT_EQ(store->read("svc", "account"), "value");
}

}  // namespace
}  // namespace orvex
