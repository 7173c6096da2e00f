/*
 * Downloads skill packages from an HTTP server on the loopback interface and checks what is
 * installed, what error comes back and which requests were sent. The manager is built with the
 * server's address, so catalogue entries point at it. A test sets the responder, takes a manifest
 * and passes it to `download`, which turns the run loop until the completion callback has
 * delivered a skill or an exception. Edits to the document go through a callback that applies them
 * to the fixture's `document`.
 */
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/DateFormats.h"
#include "base/RunLoop.h"
#include "model/DocumentCodec.h"
#include "net/HttpTransfer.h"
#include "skills/SkillError.h"
#include "skills/SkillFixtures.h"
#include "skills/SkillManager.h"
#include "skills/SkillPackage.h"
#include "support/LoopWait.h"
#include "support/TemporaryHome.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using Server = testing::LoopbackHttpServer;

// GLib returns the digest as a lowercase hex string that the caller owns, so it is copied before
// being freed. The type parameter lets a case build a digest of the wrong kind.
std::string sha256Of(const std::string& data, GChecksumType type = G_CHECKSUM_SHA256) {
    gchar* digest = g_compute_checksum_for_data(type, reinterpret_cast<const guchar*>(data.data()),
                                                data.size());
    std::string hex(digest);
    g_free(digest);
    return hex;
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        // std::toupper is undefined for negative values other than EOF, hence the cast for
        // platforms where char is signed.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The declaration order matters: the loop takes the clock, and the manager takes the home, the
// clock and the server's address, so those must be built first and destroyed last.
class SkillDownloadTest : public ::testing::Test {
  protected:
    testing::TemporaryHome home;
    ManualClock clock{*parseISO8601("2026-12-13T12:00:00Z")};
    RunLoop loop{clock};
    Server server;
    SkillManager manager{home.paths(), clock, server.url("")};
    const std::string package = encodeJsonText(testing::sampleSkill());
    DataStore document;

    // A successful end has a skill and a null error, and a failed one has the reverse. `done`
    // tells an end that has arrived from one still awaited.
    struct End {
        std::optional<Skill> installed;
        std::exception_ptr error;
        bool done = false;
    };

    // The completion callback writes to the local `end` by reference, so the loop must run until
    // the callback has come before this returns.
    End download(const SkillManifest& manifest) {
        End end;
        manager.downloadAndInstall(
            loop, manifest, [this](const std::function<void(DataStore&)>& edit) { edit(document); },
            [&](std::optional<Skill> installed, std::exception_ptr error) {
                end = End{std::move(installed), error, true};
            });
        EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return end.done; }));
        return end;
    }

    // The catalogue's first entry, served by the fake server.
    SkillManifest manifest(std::optional<std::string> sha256 = std::nullopt) {
        SkillManifest entry = manager.fetchRegistrySkills().front();
        // Whatever checksum the catalogue entry carries is replaced. With nullopt the package is
        // installed without a checksum to match.
        entry.sha256 = std::move(sha256);
        return entry;
    }
};

TEST_F(SkillDownloadTest, ACatalogueDownloadInstallsThePackageItFetched) {
    server.setResponder([&](const Server::Request&) { return Server::Answer{.body = package}; });
    const End end = download(manifest());

    // These two stop the test before the skill is dereferenced.
    ASSERT_EQ(end.error, nullptr);
    ASSERT_TRUE(end.installed.has_value());
    // The catalogue entry is com.orvex.browser-tools, but the served package calls itself
    // com.example.tools. The installed identifier is the package's own.
    EXPECT_EQ(end.installed->id, "com.example.tools");
    EXPECT_EQ(document.actions.size(), 2u);
    EXPECT_THAT(
        server.requestLines(),
        ::testing::ElementsAre("GET /skills/com.orvex.browser-tools/1.2.0.oxskill HTTP/1.1"));
    EXPECT_EQ(manager.loadInstalledSkills().size(), 1u);
}

TEST_F(SkillDownloadTest, AnInstalledSkillIsNeitherDownloadedNorInstalledAgain) {
    server.setResponder([&](const Server::Request&) {
        // The package takes the catalogue entry's identifier, so the second download can be
        // recognised as installed from the manifest alone, before any bytes arrive.
        return Server::Answer{.body = encodeJsonText(testing::sampleSkill(manifest().id))};
    });
    ASSERT_TRUE(download(manifest()).installed.has_value());
    const End again = download(manifest());
    EXPECT_FALSE(again.installed.has_value());
    try {
        std::rethrow_exception(again.error);
    } catch (const SkillError& error) {
        EXPECT_EQ(error.kind(), SkillError::Kind::alreadyInstalled);
    }
    // One request for two downloads shows that the second was refused before it reached the
    // server.
    EXPECT_EQ(server.requestLines().size(), 1u);
    EXPECT_EQ(document.actions.size(), 2u);
}

TEST_F(SkillDownloadTest, FailedOrUncheckedDownloadsInstallNothing) {
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::optional<std::string> sha256;
        bool installs;
    };
    // One byte over the limit, to test the boundary itself.
    const std::string oversized(kMaxSkillPackageBytes + 1, ' ');
    // The wrong checksum is that of the package with one space added. The SHA-1 digest does belong
    // to the package, but has 40 hex digits where SHA-256 has 64, and must not be accepted. The
    // last case shows that the comparison ignores the case of the digits.
    const Case cases[] = {
        {"not found", 404, package, std::nullopt, false},
        {"server error", 500, package, std::nullopt, false},
        {"no content", 204, "", std::nullopt, false},
        {"wrong checksum", 200, package, sha256Of(package + " "), false},
        {"checksum of another kind", 200, package, sha256Of(package, G_CHECKSUM_SHA1), false},
        {"too large", 200, oversized, std::nullopt, false},
        {"matching checksum in capitals", 200, package, upperCase(sha256Of(package)), true},
    };
    for (const Case& test : cases) {
        // Starting from an empty document makes the expected count, 2 or 0 actions, depend on this
        // case alone.
        document = DataStore{};
        server.setResponder([&](const Server::Request&) {
            return Server::Answer{.status = test.status, .body = test.body};
        });
        const SkillManifest entry = manifest(test.sha256);
        const End end = download(entry);
        EXPECT_EQ(end.installed.has_value(), test.installs) << test.name;
        EXPECT_EQ(document.actions.size(), test.installs ? 2u : 0u) << test.name;
        if (test.installs) {
            // After an installation the error is null, and rethrowing a null exception_ptr is
            // undefined.
            continue;
        }
        try {
            std::rethrow_exception(end.error);
        } catch (const SkillError& error) {
            EXPECT_EQ(error.kind(), SkillError::Kind::downloadFailed) << test.name;
            EXPECT_EQ(std::string(error.what()),
                      "Failed to download skill from " + entry.downloadURL + ".");
        } catch (...) {
            // An exception of another type would otherwise end the whole test without saying which
            // case it came from.
            ADD_FAILURE() << test.name << ": another error";
        }
    }
}

// The transfer itself succeeds, so the error is the decoder's own and not a failed download.
// Decoding comes before any folder is made, so not even the skills directory exists afterwards.
TEST_F(SkillDownloadTest, AnAnswerThatIsNotAPackageFailsWithTheDecodersError) {
    server.setResponder([](const Server::Request&) { return Server::Answer{.body = "<html>"}; });
    const End end = download(manifest());
    EXPECT_THROW(std::rethrow_exception(end.error), DocumentDecodingError);
    EXPECT_TRUE(document.actions.empty());
    EXPECT_FALSE(std::filesystem::exists(manager.skillsDirectory()));
}

TEST_F(SkillDownloadTest, OnlyWebAddressesAreFetched) {
    for (const std::string url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x.oxskill", "http://", "not a url", ""}) {
        SkillManifest entry = manifest();
        entry.downloadURL = url;
        const End end = download(entry);
        EXPECT_FALSE(end.installed.has_value());
        EXPECT_THROW(std::rethrow_exception(end.error), SkillError) << url;
    }
    EXPECT_TRUE(server.requestLines().empty());
}

TEST_F(SkillDownloadTest, ATransportFailureIsAFailedDownload) {
    SkillManifest entry = manifest();
    // Nothing listens on this port, so the connection fails without an HTTP status and must still
    // be reported as a SkillError.
    entry.downloadURL = Server::closedPortURL() + "skill.oxskill";
    const End end = download(entry);
    EXPECT_THROW(std::rethrow_exception(end.error), SkillError);
    EXPECT_TRUE(document.actions.empty());
}

}  // namespace
}  // namespace orvex
