/*
 * Checks how channel tokens move out of the channel document into a secret backend and how they
 * are read back. Migration replaces a plain token with a marker and stores the trimmed value under
 * an account name; the readers follow the marker to the backend, or return a plain value as it
 * stands. Most tests pass their own in-memory backend, while the last one goes through the
 * process-wide shared backend and has to detach it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "secrets/ChannelSecretStore.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

const std::string kMarker(SecretMarker::keychain);
const std::string kTelegram = "channel-telegram-api-token";
const std::string kWebhook = "channel-webhook-auth-token";

// Returns the first entry of the type and appends one if there is none, so a test can read and
// write through the same call. The reference points into store.channels and may become invalid
// when another entry is appended, which is why the tests call this again instead of keeping it.
ChannelConfig& configOf(ChannelStore& store, ChannelType type) {
    for (auto& config : store.channels) {
        if (config.type == type) {
            return config;
        }
    }
    store.channels.push_back(ChannelConfig{.type = type});
    return store.channels.back();
}

TEST(ChannelSecretStoreTest, AccountNamesUseTheLowerCaseRawWord) {
    // The account name is built from the type's word in lower case: iMessage gives
    // "channel-imessage-api-token". These names locate stored secrets, so a change of spelling
    // would leave existing ones unreachable.
    const std::pair<ChannelType, std::string> cases[] = {
        {ChannelType::telegram, "channel-telegram-api-token"},
        {ChannelType::iMessage, "channel-imessage-api-token"},
        {ChannelType::whatsApp, "channel-whatsapp-api-token"},
        {ChannelType::teams, "channel-teams-api-token"},
    };
    for (const auto& [type, account] : cases) {
        EXPECT_EQ(ChannelSecretStore::apiTokenAccount(type), account);
    }
    EXPECT_EQ(ChannelSecretStore::webhookAuthTokenAccount, kWebhook);
}

TEST(ChannelSecretStoreTest, PlainTokensMoveIntoTheBackendAndTheMarkerStays) {
    InMemorySecretBackend backend;
    ChannelStore store;
    // The blanks and the line break around the token are there to be trimmed: the backend must
    // receive "123:abc".
    configOf(store, ChannelType::telegram).apiToken = " 123:abc \n";
    store.webhookAuthToken = "hook-token";

    EXPECT_TRUE(ChannelSecretStore::migrate(store, backend));
    EXPECT_EQ(configOf(store, ChannelType::telegram).apiToken, kMarker);
    EXPECT_EQ(store.webhookAuthToken, kMarker);
    EXPECT_EQ(backend.contents(), (std::map<std::string, std::string>{{kTelegram, "123:abc"},
                                                                      {kWebhook, "hook-token"}}));
    EXPECT_EQ(ChannelSecretStore::apiToken(configOf(store, ChannelType::telegram), backend),
              "123:abc");
    EXPECT_EQ(ChannelSecretStore::webhookAuthToken(store, backend), "hook-token");

    // A second pass finds only markers.
    const ChannelStore before = store;
    // False means that nothing changed. Without this rule the marker itself would be stored as the
    // token and overwrite the real one.
    EXPECT_FALSE(ChannelSecretStore::migrate(store, backend));
    EXPECT_EQ(store, before);
}

TEST(ChannelSecretStoreTest, BlankPlainTokensAreClearedAndTheirAccountsDeleted) {
    InMemorySecretBackend backend;
    // Old secrets are planted first, so that the empty backend at the end proves a deletion and
    // not just that nothing was written.
    backend.save("stale", kTelegram);
    backend.save("stale", kWebhook);
    ChannelStore store;
    configOf(store, ChannelType::telegram).apiToken = " \t\n";
    store.webhookAuthToken = "  ";

    // A blank token counts as a change: the field becomes absent, not an empty string or a marker.
    EXPECT_TRUE(ChannelSecretStore::migrate(store, backend));
    EXPECT_EQ(configOf(store, ChannelType::telegram).apiToken, std::nullopt);
    EXPECT_EQ(store.webhookAuthToken, std::nullopt);
    EXPECT_TRUE(backend.contents().empty());
}

TEST(ChannelSecretStoreTest, ABackendThatCannotStoreLeavesTheDocumentAlone) {
    InMemorySecretBackend backend;
    backend.setFailWrites(true);
    ChannelStore store;
    configOf(store, ChannelType::telegram).apiToken = "123:abc";
    const ChannelStore before = store;

    // The marker may replace the token only after the backend has accepted it; otherwise the token
    // would be lost. The plain value stays in the document and can still be read from there.
    EXPECT_FALSE(ChannelSecretStore::migrate(store, backend));
    EXPECT_EQ(store, before);
    EXPECT_EQ(ChannelSecretStore::apiToken(configOf(store, ChannelType::telegram), backend),
              "123:abc");
}

TEST(ChannelSecretStoreTest, ResolvesMissingEmptyPlainAndMarkedValues) {
    struct Case {
        const char* name;
        std::optional<std::string> field;
        std::optional<std::string> stored;
        std::optional<std::string> expected;
    };
    // A stored "s" is present in the first three cases, so they show that the backend is not
    // consulted without a marker. Trimming differs by source: a plain " plain " comes back with
    // its blanks, a stored " s \n" comes back as "s", and a stored value of blanks counts as none.
    const Case cases[] = {
        {"missing", std::nullopt, "s", std::nullopt},
        {"empty", "", "s", std::nullopt},
        {"plain, unchanged", " plain ", "s", " plain "},
        {"marker", kMarker, " s \n", "s"},
        {"marker without a stored value", kMarker, std::nullopt, std::nullopt},
        {"marker with a blank stored value", kMarker, "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySecretBackend backend;
        if (c.stored) {
            backend.save(*c.stored, kTelegram);
            backend.save(*c.stored, kWebhook);
        }
        // The same field value goes into both the channel token and the webhook token, so each
        // case checks both readers against one expectation.
        ChannelConfig config{.type = ChannelType::telegram, .apiToken = c.field};
        ChannelStore store;
        store.webhookAuthToken = c.field;
        EXPECT_EQ(ChannelSecretStore::apiToken(config, backend), c.expected);
        EXPECT_EQ(ChannelSecretStore::webhookAuthToken(store, backend), c.expected);
    }
}

TEST(ChannelSecretStoreTest, SaveTrimsAndAnEmptyValueDeletesThroughTheSharedBackend) {
    auto backend = std::make_shared<InMemorySecretBackend>();
    // save and load take no backend here and use the shared one, which is global state.
    SecretBackend::setShared(backend);

    EXPECT_TRUE(ChannelSecretStore::save("  tok\n", kTelegram));
    EXPECT_EQ(backend->contents().at(kTelegram), "tok");
    EXPECT_EQ(ChannelSecretStore::load(kTelegram), "tok");
    // Saving blank text succeeds by deleting the account. A later load gives an empty string,
    // unlike apiToken, which gives no value.
    EXPECT_TRUE(ChannelSecretStore::save(" \n", kTelegram));
    EXPECT_TRUE(backend->contents().empty());
    EXPECT_EQ(ChannelSecretStore::load(kTelegram), "");

    // The shared backend outlives the test, so it is removed to keep it from reaching tests that
    // expect none.
    SecretBackend::setShared(nullptr);
}

}  // namespace
}  // namespace orvex
