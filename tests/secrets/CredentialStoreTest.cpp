/*
 * Checks how secrets in an action's parameters are swapped for markers and resolved again, for the
 * API key store and the network password store alike. Most tests loop over a table of both stores
 * with a fresh in-memory backend for each, so one store's secrets cannot help the other pass. The
 * remaining tests cover the adapter from a platform secret store to this backend interface, and
 * the shared backend used when a call names none. That shared backend is global, so the last test
 * relies on finding none installed and removes its own.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/SecretStore.h"
#include "secrets/AIActionKeyStore.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/KeychainSecretBackend.h"
#include "secrets/NetworkCredentialStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

// The two stores behave alike; each case names one store's parameter and functions.
struct Store {
    const char* name;
    std::string_view parameter;
    // Edits the parameters in place and returns true if it changed them.
    bool (*migrate)(Parameters&, SecretBackend&);
    // Gives the plain secret whether the parameter still holds it or holds a marker, and no value
    // if there is nothing to resolve.
    std::optional<std::string> (*resolve)(const Parameters&, SecretBackend&);
};

// The pointer types name the backend as a parameter, so calls through this table must pass one,
// even though the stores can also be called without it.
const Store kStores[] = {
    {"AIActionKeyStore", AIActionKeyStore::apiKeyParameter, &AIActionKeyStore::migrate,
     &AIActionKeyStore::apiKey},
    {"NetworkCredentialStore", NetworkCredentialStore::passwordParameter,
     &NetworkCredentialStore::migrate, &NetworkCredentialStore::password},
};

TEST(CredentialStoreTest, PlaintextMovesToTheBackendAndAMarkerStays) {
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.name);
        InMemorySecretBackend backend;
        // The second parameter is unrelated and must come through the migration untouched.
        Parameters params = {{std::string(store.parameter), " s3cret \n"}, {"model", "m"}};

        EXPECT_TRUE(store.migrate(params, backend));
        // stringValue gives a null pointer if the parameter is not text, so the next check has to
        // stop the test before the pointer is used.
        const std::string* marker = params[std::string(store.parameter)].stringValue();
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(SecretMarker::isMarker(*marker));
        EXPECT_EQ(marker->find("s3cret"), std::string::npos);
        EXPECT_EQ(params["model"], AnyCodable("m"));
        // The account name is generated during migration, so the test looks at the single stored
        // entry instead of asking for a known name.
        auto stored = backend.contents();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.begin()->second, "s3cret");
        EXPECT_EQ(store.resolve(params, backend), "s3cret");

        // A second pass finds only the marker and changes nothing.
        Parameters before = params;
        // Migration can run repeatedly on the same document. Treating the marker as plaintext
        // would store it as a secret under another account and lose the link to the real one.
        EXPECT_FALSE(store.migrate(params, backend));
        EXPECT_EQ(params, before);
    }
}

TEST(CredentialStoreTest, NothingToMoveLeavesTheParametersAlone) {
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.name);
        InMemorySecretBackend backend;
        // In turn: no parameter, an empty one, a number, and a marker without an account. None of
        // them is plaintext to store, and even the number must stay as it was.
        const Parameters cases[] = {
            {},
            {{std::string(store.parameter), ""}},
            {{std::string(store.parameter), 42}},
            {{std::string(store.parameter), std::string(SecretMarker::keychain)}},
        };
        // Each case is copied because migrate edits its argument and the table is constant.
        for (auto params : cases) {
            Parameters before = params;
            EXPECT_FALSE(store.migrate(params, backend));
            EXPECT_EQ(params, before);
        }
        EXPECT_TRUE(backend.contents().empty());
    }
}

TEST(CredentialStoreTest, BlankPlaintextIsRemovedWithoutStoringAnything) {
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.name);
        InMemorySecretBackend backend;
        Parameters params = {{std::string(store.parameter), "   "}};
        // Blanks are handled differently from the empty string above: the parameter is removed
        // altogether and the call reports a change.
        EXPECT_TRUE(store.migrate(params, backend));
        EXPECT_TRUE(params.empty());
        EXPECT_TRUE(backend.contents().empty());
        EXPECT_EQ(store.resolve(params, backend), std::nullopt);
    }
}

TEST(CredentialStoreTest, AFailingBackendKeepsThePlaintext) {
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.name);
        InMemorySecretBackend backend;
        backend.setFailWrites(true);
        Parameters params = {{std::string(store.parameter), "s3cret"}};
        // The result is false and the parameter keeps its text, so a failed write costs nothing:
        // the action can still resolve its secret from the document.
        EXPECT_FALSE(store.migrate(params, backend));
        EXPECT_EQ(params[std::string(store.parameter)], AnyCodable("s3cret"));
        EXPECT_EQ(store.resolve(params, backend), "s3cret");
    }
}

TEST(CredentialStoreTest, AMarkerWhoseSecretIsGoneResolvesToNothing) {
    InMemorySecretBackend backend;
    Parameters params = {{std::string(AIActionKeyStore::apiKeyParameter),
                          SecretMarker::forAccount("ai-action-api-key-missing")}};
    // The caller gets no value, not the marker text, which would otherwise be sent as if it were
    // the key.
    EXPECT_EQ(AIActionKeyStore::apiKey(params, backend), std::nullopt);
}

// A document from elsewhere (synced, imported, a skill) must not make an action read a secret
// outside the action credentials' own namespace, such as the link run token or a channel token.
TEST(CredentialStoreTest, MarkersOutsideTheStoresNamespaceAreRefused) {
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.name);
        InMemorySecretBackend backend;
        Parameters params = {{std::string(store.parameter), "s3cret"}};
        ASSERT_TRUE(store.migrate(params, backend));
        const std::string own = backend.contents().begin()->first;
        // An account name ends in a UUID, whose text form is 36 characters long: 32 hexadecimal
        // digits and 4 hyphens.
        const std::string uuid = own.substr(own.size() - 36);
        // Picks the prefix of the store that is not under test, so that the two stores are also
        // checked against each other.
        const std::string_view otherPrefix = own.starts_with(AIActionKeyStore::accountPrefix)
                                                 ? NetworkCredentialStore::accountPrefix
                                                 : AIActionKeyStore::accountPrefix;
        // The last two are near misses: the other store's prefix with a valid UUID, and the
        // store's own account with one more character. A check of the prefix alone would let the
        // latter through.
        const std::string foreign[] = {
            "urlSchemeRunToken",
            "channel-telegram-api-token",
            "channel-webhook-auth-token",
            std::string(otherPrefix) + uuid,
            own + "x",
        };
        for (const std::string& account : foreign) {
            // The secret really exists under the foreign account, so an empty result means that
            // the marker was refused and not that nothing was found.
            backend.save("other secret", account);
            Parameters forged = {{std::string(store.parameter), SecretMarker::forAccount(account)}};
            EXPECT_EQ(store.resolve(forged, backend), std::nullopt) << account;
        }
        // The genuine marker still resolves with all the foreign accounts present, so the refusal
        // does not hit the store's own secrets.
        EXPECT_EQ(store.resolve(params, backend), "s3cret");
    }
}

// A secret store that keeps items in a map and can be made unreachable.
class MapSecretStore final : public SecretStore {
  public:
    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override {
        // The check comes first in each operation, so an unreachable store throws before it reads
        // or changes an item.
        check();
        auto found = items.find({service, account});
        return found == items.end() ? std::nullopt : std::optional(found->second);
    }
    void write(const std::string& service, const std::string& account,
               const std::string& value) override {
        check();
        items[{service, account}] = value;
    }
    bool remove(const std::string& service, const std::string& account) override {
        check();
        // True means that an item was there; removing an absent one returns false without an
        // error.
        return items.erase({service, account}) > 0;
    }
    std::string backendName() const override { return "map"; }

    // Items are keyed by service and account together, and the map is public so that a test can
    // see which service name was used.
    std::map<std::pair<std::string, std::string>, std::string> items;
    bool reachable = true;

  private:
    void check() const {
        if (!reachable) {
            // Failure is reported by an exception, unlike the missing item in read, which is an
            // ordinary empty result. The backend under test has to turn the first into a return
            // value.
            throw SecretStoreError("unreachable");
        }
    }
};

TEST(CredentialStoreTest, KeychainBackendUsesOneServiceAndTurnsFailuresIntoResults) {
    auto store = std::make_shared<MapSecretStore>();
    KeychainSecretBackend backend(store);
    EXPECT_TRUE(backend.save("v", "acct"));
    EXPECT_EQ(store->items.at({"com.fernwick.orvexpro", "acct"}), "v");
    EXPECT_EQ(backend.load("acct"), "v");
    EXPECT_TRUE(backend.remove("acct"));
    EXPECT_EQ(backend.load("acct"), std::nullopt);

    // From here on the store throws, and the exceptions must not leave the backend. save and
    // remove report false, while load gives the same empty result as for a missing account, so its
    // caller cannot tell the two apart.
    store->reachable = false;
    EXPECT_FALSE(backend.save("v", "acct"));
    EXPECT_FALSE(backend.remove("acct"));
    EXPECT_EQ(backend.load("acct"), std::nullopt);

    // A backend without a store can be built and behaves like one whose store is unreachable.
    KeychainSecretBackend detached(nullptr);
    EXPECT_FALSE(detached.save("v", "acct"));
    EXPECT_EQ(detached.load("acct"), std::nullopt);
}

TEST(CredentialStoreTest, TheSharedBackendStoresNothingUntilTheHostInstallsOne) {
    Parameters params = {{std::string(AIActionKeyStore::apiKeyParameter), "s3cret"}};
    // With no shared backend the migration reports no change and leaves the plaintext in place, so
    // an early call does not lose the key.
    EXPECT_FALSE(AIActionKeyStore::migrate(params));
    EXPECT_EQ(params[std::string(AIActionKeyStore::apiKeyParameter)], AnyCodable("s3cret"));

    auto backend = std::make_shared<InMemorySecretBackend>();
    SecretBackend::setShared(backend);
    // The assignment yields params itself, so migrate edits the variable and the next line
    // resolves the marker it left there.
    EXPECT_TRUE(NetworkCredentialStore::migrate(
        params = {{std::string(NetworkCredentialStore::passwordParameter), "pw"}}));
    EXPECT_EQ(NetworkCredentialStore::password(params), "pw");
    EXPECT_EQ(backend->contents().size(), 1u);
    SecretBackend::setShared(nullptr);
    // The parameter still holds the marker, but the secret was in the backend that has just been
    // removed, so nothing can be resolved.
    EXPECT_EQ(NetworkCredentialStore::password(params), std::nullopt);
}

}  // namespace
}  // namespace orvex
