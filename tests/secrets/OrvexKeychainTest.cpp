/*
 * Checks how secrets are saved, loaded and removed through OrvexKeychain, using an in-memory
 * store. The tests also write to and read from that store directly, which shows where a secret
 * really lies and lets them plant items at another location or with raw bytes. A fresh store for
 * each test, and for each row of the UTF-8 table, keeps the cases independent.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/fake/MemorySecretStore.h"
#include "secrets/OrvexKeychain.h"

namespace orvex {
namespace {

const std::string kService(OrvexKeychain::service);
const std::string kRunToken(OrvexKeychain::Account::urlSchemeRunToken);
const std::string kLegacyService = "com.fernwick.orvexpro.urlscheme";
const std::string kLegacyAccount = "orvex.urlSchemeRunToken";

TEST(OrvexKeychainTest, StoresUnderTheProductServiceAndUpdatesInPlace) {
    EXPECT_EQ(kService, "com.fernwick.orvexpro");
    EXPECT_EQ(kRunToken, "urlSchemeRunToken");
    fake::MemorySecretStore store;

    OrvexKeychain::save(store, kRunToken, "first");
    OrvexKeychain::save(store, kRunToken, "second \xE2\x9C\x93");
    EXPECT_EQ(store.itemCount(), 1u);
    EXPECT_EQ(store.read(kService, kRunToken), "second \xE2\x9C\x93");
    EXPECT_EQ(OrvexKeychain::load(store, kRunToken), "second \xE2\x9C\x93");

    OrvexKeychain::remove(store, kRunToken);
    // The account is already gone here, so removing it again must pass without an error.
    OrvexKeychain::remove(store, kRunToken);
    EXPECT_EQ(store.itemCount(), 0u);
    EXPECT_FALSE(OrvexKeychain::load(store, kRunToken));
}

TEST(OrvexKeychainTest, RunTokenAtTheOlderLocationIsCopiedToTheCurrentOne) {
    fake::MemorySecretStore store;
    store.write(kLegacyService, kLegacyAccount, "old-token");

    EXPECT_EQ(OrvexKeychain::load(store, kRunToken), "old-token");
    // Reading the store directly shows that load wrote the value to the current location and did
    // not merely return it.
    EXPECT_EQ(store.read(kService, kRunToken), "old-token");

    // Once copied, the current location answers, even after the token changes there.
    OrvexKeychain::save(store, kRunToken, "new-token");
    EXPECT_EQ(OrvexKeychain::load(store, kRunToken), "new-token");
}

TEST(OrvexKeychainTest, OnlyTheRunTokenLooksAtTheOlderLocation) {
    fake::MemorySecretStore store;
    store.write(kLegacyService, kLegacyAccount, "old-token");
    store.write(kLegacyService, "other", "x");

    EXPECT_FALSE(OrvexKeychain::load(store, "other"));
    EXPECT_FALSE(OrvexKeychain::load(store, kLegacyAccount));
    // Both planted items are still there and nothing was added, so a load that finds nothing must
    // leave the store as it was.
    EXPECT_EQ(store.itemCount(), 2u);
}

TEST(OrvexKeychainTest, DataThatIsNotUtf8ReadsAsNothing) {
    struct Case {
        std::string data;
        bool text;
    };
    // Empty data is valid text, so it must load as a present value, unlike an account that does
    // not exist.
    const Case cases[] = {
        {"plain", true},
        {"caf\xC3\xA9 \xF0\x9F\x94\x91", true},
        {"", true},
        {"\xFF", false},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},              // stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        fake::MemorySecretStore store;
        store.write(kService, "account", c.data);
        EXPECT_EQ(OrvexKeychain::load(store, "account").has_value(), c.text);
    }
}

TEST(OrvexKeychainTest, UnreachableStoreIsQuietAndKeepsThePreviousState) {
    fake::MemorySecretStore store;
    OrvexKeychain::save(store, kRunToken, "kept");
    // With an item at the older location too, the last check also shows that the old token did not
    // replace "kept".
    store.write(kLegacyService, kLegacyAccount, "old-token");

    store.setReachable(false);
    EXPECT_FALSE(OrvexKeychain::load(store, kRunToken));
    EXPECT_NO_THROW(OrvexKeychain::save(store, kRunToken, "lost"));
    EXPECT_NO_THROW(OrvexKeychain::remove(store, kRunToken));

    store.setReachable(true);
    EXPECT_EQ(OrvexKeychain::load(store, kRunToken), "kept");
}

}  // namespace
}  // namespace orvex
