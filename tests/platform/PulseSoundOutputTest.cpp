// The sound output against a private PulseAudio server with two null sinks, in a temporary home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/linux/sound/PulseSoundOutput.h"
#include "support/PrivateSoundServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PrivateSoundServer;
using ::testing::StartsWith;
using testing::TemporaryHome;

class PulseSoundOutputTest : public ::testing::Test {
  protected:
    // The server is made here and not as a plain member, so that a machine without PulseAudio
    // skips before anything is started.
    void SetUp() override {
        if (!PrivateSoundServer::installed()) {
            GTEST_SKIP() << "the sound server (package pulseaudio) is not installed";
        }
        // The default is the sink loaded second, so code that simply takes the first output fails
        // the tests.
        server = std::make_unique<PrivateSoundServer>(
            home,
            "load-module module-null-sink sink_name=speakers "
            "sink_properties=device.description=Speakers\n"
            "load-module module-null-sink sink_name=headphones "
            "sink_properties=device.description=Headphones\n"
            "set-default-sink headphones\n");
        ASSERT_TRUE(server->started());
    }

    std::string address() const { return server->address(); }

    TemporaryHome home;
    // Declared after home and so destroyed first: the server is gone before its directory is.
    std::unique_ptr<PrivateSoundServer> server;
};

TEST_F(PulseSoundOutputTest, ListsTheOutputsAndChangesOnlyTheDefaultOne) {
    PulseSoundOutput output(address());
    EXPECT_EQ(output.devices(),
              (std::vector<AudioOutputDevice>{{"speakers", "Speakers", false, 1.0, false},
                                              {"headphones", "Headphones", true, 1.0, false}}));
    // No device is named in these calls; they act on the default output, so the speakers have to
    // stay at 1.0 and unmuted.
    output.setVolume(0.35);
    output.setMuted(true);
    auto devices = output.devices();
    // Checked first, because the lines below index both devices.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], (AudioOutputDevice{"speakers", "Speakers", false, 1.0, false}));
    // PulseAudio keeps volumes as whole steps, 65536 for full volume. 0.35 would be step 22937.6,
    // so the value read back is only close to it.
    EXPECT_NEAR(devices[1].volume, 0.35, 0.001);
    EXPECT_TRUE(devices[1].muted);
    output.setMuted(false);
    EXPECT_FALSE(output.devices()[1].muted);
}

TEST(PulseSoundOutputWithoutServerTest, SaysTheSoundServerCannotBeReached) {
    TemporaryHome home;
    // Creating the output does not fail without a server; the error comes with the first use.
    PulseSoundOutput output("unix:" + (home / "no-server").string());
    try {
        output.setVolume(0.5);
        FAIL() << "set a volume without a server";
    } catch (const SoundOutputError& error) {
        EXPECT_THAT(error.what(), StartsWith("The volume cannot be changed: the sound server "
                                             "cannot be reached"));
    }
    // Listing throws as well, so a missing server is not mistaken for a machine without outputs.
    EXPECT_THROW(output.devices(), SoundOutputError);
}

}  // namespace
}  // namespace orvex
