/*
 * Runs the built orvex command, and orvexd where a test needs it, as real processes against a
 * temporary home, and checks how import and export treat the document file with and without a
 * daemon. The fixture puts a one-shortcut document and a bundle into the home before each test,
 * and the tests compare the command's status and messages with what is then on disk. An instance
 * lock beside the document decides who may change it. A daemon's changes are read from the file
 * after the daemon has exited.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/AtomicFile.h"
#include "base/InstanceLock.h"
#include "platform/linux/FileSecretStore.h"
#include "secrets/KeychainSecretBackend.h"
#include "secrets/SecretMarker.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using testing::CommandResult;
using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// One shortcut with a web request whose credential is written in plain text, as a hand-written
// bundle may carry it.
constexpr const char* kBundle = R"({
  "version": 3, "exportDate": "2026-12-13T12:00:00Z",
  "actions": [{"id": 7, "name": "Post", "pluginClass": "WebAPIAction",
               "params": {"url": "http://127.0.0.1:9/", "credential": "s3cret-value"}}],
  "shortcuts": [{"id": 4, "name": "Report", "actions": [{"id": 7}]}],
  "launchers": [], "contexts": [], "menus": [], "palettes": []
})";

// The identifiers matter to the tests: 1 is taken and nextIDs says 2, so the bundle's shortcut 4
// and action 7 both come out of an import as number 2, each in its own list.
constexpr const char* kDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Hello", "actions": [{"id": 1}]}],
  "nextIDs": {"actions": 2, "shortcuts": 2}
})";

std::filesystem::path documentFile(const TemporaryHome& home) {
    return home / "data" / "Orvex2" / "DataStore.json";
}

// Must be the path that orvex and orvexd lock themselves, or the exclusion test would hold a lock
// nobody looks at.
std::filesystem::path lockFile(const TemporaryHome& home) {
    return home / "data" / "Orvex2" / "OrvexPro.instance.lock";
}

class OrvexOfflineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(documentFile(home_).parent_path());
        writeFileAtomically(documentFile(home_), kDocument);
        writeFileAtomically(bundleFile(), kBundle);
    }
    std::string bundleFile() const { return (home_ / "report.oxex").string(); }
    CommandResult orvex(const std::vector<std::string>& arguments) const {
        return testing::runCommand(ORVEX_PATH, home_, arguments);
    }
    nlohmann::json document() const { return nlohmann::json::parse(readFile(documentFile(home_))); }
    // Follows a marker from the saved document to the secret behind it. Text that is not a marker
    // gives nullopt, so a credential left in plain text fails the comparison instead of passing
    // for a stored one.
    std::optional<std::string> storedSecret(const std::string& marker) const {
        const auto account = SecretMarker::account(marker);
        if (!account) {
            return std::nullopt;
        }
        // Opens the default secret file of the same home, which is where the separate orvex
        // process put the credential.
        KeychainSecretBackend secrets(
            std::make_shared<FileSecretStore>(FileSecretStore::defaultFile(home_.paths())));
        return secrets.load(*account);
    }

    TemporaryHome home_;
};

TEST_F(OrvexOfflineTest, ImportWithoutADaemonWritesTheDocumentAndStoresTheCredential) {
    const CommandResult result = orvex({"import", bundleFile(), "--yes"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Imported 1 shortcuts, 1 actions"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("Saved " + documentFile(home_).string() + " (no orvexd"),
              std::string::npos)
        << result.err;

    const nlohmann::json saved = document();
    // ASSERT rather than EXPECT, because the lines below index the second shortcut and must not
    // run when it is missing.
    ASSERT_EQ(saved["shortcuts"].size(), 2u);
    EXPECT_EQ(saved["shortcuts"][0]["name"], "Hello");
    EXPECT_EQ(saved["shortcuts"][1]["name"], "Report");
    EXPECT_EQ(saved["shortcuts"][1]["id"], 2);
    EXPECT_EQ(saved["shortcuts"][1]["actions"][0]["id"], 2);
    // The credential went to the secret store; the document names only where.
    EXPECT_EQ(readFile(documentFile(home_)).find("s3cret-value"), std::string::npos);
    // Index 1 is the imported action, as the document's own "Wait" stays at index 0. The
    // conversion to a string throws if the credential is of another JSON type.
    const std::string marker = saved["actions"][1]["params"]["credential"];
    EXPECT_EQ(storedSecret(marker), "s3cret-value") << marker;
    // The mask keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky, so
    // the comparison is with owner read and write alone.
    EXPECT_EQ(
        std::filesystem::status(documentFile(home_)).permissions() & std::filesystem::perms::all,
        std::filesystem::perms(0600));

    // A second import adds again, under new identifiers, to the saved document.
    ASSERT_EQ(orvex({"import", bundleFile(), "--yes"}).status, 0);
    EXPECT_EQ(document()["shortcuts"].size(), 3u);
    EXPECT_EQ(document()["shortcuts"][2]["id"], 3);
}

TEST_F(OrvexOfflineTest, BadBundleLeavesTheDocumentAsItWas) {
    const std::string before = readFile(documentFile(home_));
    const std::string garbage = (home_ / "garbage.oxex").string();
    // This is valid JSON with a version but no exportDate, so it gets past parsing and fails on
    // the first field the message names.
    writeFileAtomically(garbage, "{\"version\": 3}");
    CommandResult result = orvex({"import", garbage, "--yes"});
    EXPECT_EQ(result.status, 1);
    // A bundle with a fault is named as one, with the fault and the command that lists them all.
    EXPECT_NE(result.err.find("The file is an Orvex export bundle with an error at exportDate: "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(documentFile(home_)), before);
}

// While the import holds the document, a daemon starting is refused, and names who holds it; an
// import that finds the lock held by a daemon that does not answer yet says so and writes
// nothing.
TEST_F(OrvexOfflineTest, ImportAndDaemonExcludeEachOther) {
    {
        // The test process itself plays the import. The lock therefore carries this process's pid,
        // which is the one the daemon's refusal has to name. The block ends the lock's life before
        // the next half takes the same file.
        InstanceLock importing(lockFile(home_), "orvex import");
        PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home_));
        const auto refusal = daemon.waitForStderrContaining("is changing this data home");
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("orvex import (pid " + std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << *refusal;
        EXPECT_NE(daemon.wait(), 0);
    }
    const std::string before = readFile(documentFile(home_));
    {
        // A lock without a holder's name stands for a daemon that has started but does not listen
        // yet. The import can reach nobody, and must not fall back to writing the file itself.
        InstanceLock starting(lockFile(home_));
        const CommandResult result = orvex({"import", bundleFile(), "--yes"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("already serves this data home"), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(readFile(documentFile(home_)), before);
}

TEST_F(OrvexOfflineTest, ExportWithoutADaemonReadsTheDocumentFile) {
    const std::string output = (home_ / "hello.oxex").string();
    // The name is given in lower case and still finds "Hello", so export matches names without
    // regard to case.
    CommandResult result = orvex({"export", "hello", "-o", output});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json bundle = nlohmann::json::parse(readFile(output));
    ASSERT_EQ(bundle["shortcuts"].size(), 1u);
    EXPECT_EQ(bundle["shortcuts"][0]["name"], "Hello");
    EXPECT_EQ(bundle["actions"].size(), 1u);

    result = orvex({"export", "Nobody", "-o", output + ".2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no shortcut is named 'Nobody'"), std::string::npos) << result.err;

    // With no document, even --all has to fail and leave no output, rather than write a bundle
    // with nothing in it.
    std::filesystem::remove(documentFile(home_));
    result = orvex({"export", "--all", "-o", output + ".3"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("there is no document at " + documentFile(home_).string()),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(output + ".3"));
}

// With a daemon running, the daemon takes the import: its document and the file agree after it
// saves, and the command never writes the file beside it.
TEST_F(OrvexOfflineTest, ImportGoesThroughARunningDaemon) {
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home_));
    // The import must not start earlier: before the daemon answers, the command would find the
    // lock held and refuse, as the test above shows.
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    const CommandResult result = orvex({"import", bundleFile(), "--yes"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("no orvexd was running"), std::string::npos) << result.err;
    const CommandResult listed = orvex({"shortcuts", "--json"});
    // Two shortcuts are "Hello" from the document and "Report" from the bundle.
    EXPECT_EQ(nlohmann::json::parse(listed.out)["shortcuts"].size(), 2u) << listed.err;
    // The daemon writes its document while it stops, so the file is read after wait() has
    // returned.
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    EXPECT_EQ(document()["shortcuts"].size(), 2u);
}

}  // namespace
}  // namespace orvex
