/*
 * Drives the in-memory secret store directly: an item is found by its service and account
 * together, and a store made unreachable throws on reads and writes alike.
 */
#include <gtest/gtest.h>

#include "platform/fake/MemorySecretStore.h"

namespace orvex::fake {
namespace {

TEST(MemorySecretStoreTest, StoresReplacesAndRemovesItemsByServiceAndAccount) {
    MemorySecretStore store;
    store.write("com.orvex.channels", "telegram", "t1");
    store.write("com.orvex.channels", "telegram", "t2");
    store.write("com.orvex.other", "telegram", "x");

    // The second write replaced t1, so three writes leave two items, one under each service.
    EXPECT_EQ(store.read("com.orvex.channels", "telegram"), "t2");
    EXPECT_EQ(store.itemCount(), 2u);
    EXPECT_TRUE(store.remove("com.orvex.channels", "telegram"));
    // Removing an item that is already gone answers false and does not throw.
    EXPECT_FALSE(store.remove("com.orvex.channels", "telegram"));
    EXPECT_FALSE(store.read("com.orvex.channels", "telegram"));
    EXPECT_EQ(store.backendName(), "memory");
}

TEST(MemorySecretStoreTest, UnreachableStoreThrowsWithoutRevealingTheSecret) {
    MemorySecretStore store;
    store.setReachable(false);
    try {
        store.write("s", "a", "hunter2");
        FAIL() << "writes must fail";
    } catch (const SecretStoreError& error) {
        // find gives npos when the text is absent, so the error names no part of what was being
        // written.
        EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
    }
    EXPECT_THROW(store.read("s", "a"), SecretStoreError);
}

}  // namespace
}  // namespace orvex::fake
