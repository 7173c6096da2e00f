// The sound output against a private PulseAudio server with two null sinks, in a temporary home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/linux/sound/PulseSoundOutput.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PipedProcess;
using ::testing::StartsWith;
using testing::TemporaryHome;

class PulseSoundOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/pulseaudio")) {
            GTEST_SKIP() << "the sound server (package pulseaudio) is not installed";
        }
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        const auto script = home / "test.pa";
        std::ofstream(script) << "load-module module-null-sink sink_name=speakers "
                                 "sink_properties=device.description=Speakers\n"
                              << "load-module module-null-sink sink_name=headphones "
                                 "sink_properties=device.description=Headphones\n"
                              << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                              << (home / "socket").string() << "\n"
                              << "set-default-sink headphones\n";
        server = std::make_unique<PipedProcess>(
            "/usr/bin/pulseaudio",
            std::vector<std::string>{"-n", "-F", script.string(), "--daemonize=no",
                                     "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--log-target=stderr", "--log-level=info"},
            std::map<std::string, std::string>{{"HOME", home.root().string()},
                                               {"XDG_RUNTIME_DIR", (home / "run").string()},
                                               {"XDG_CONFIG_HOME", (home / "config").string()}});
        ASSERT_TRUE(server->waitForStderrContaining("Daemon startup complete"));
    }

    std::string address() const { return "unix:" + (home / "socket").string(); }

    TemporaryHome home;
    std::unique_ptr<PipedProcess> server;
};

TEST_F(PulseSoundOutputTest, ListsTheOutputsAndChangesOnlyTheDefaultOne) {
    PulseSoundOutput output(address());
    EXPECT_EQ(output.devices(),
              (std::vector<AudioOutputDevice>{{"speakers", "Speakers", false, 1.0, false},
                                              {"headphones", "Headphones", true, 1.0, false}}));
    output.setVolume(0.35);
    output.setMuted(true);
    auto devices = output.devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], (AudioOutputDevice{"speakers", "Speakers", false, 1.0, false}));
    EXPECT_NEAR(devices[1].volume, 0.35, 0.001);
    EXPECT_TRUE(devices[1].muted);
    output.setMuted(false);
    EXPECT_FALSE(output.devices()[1].muted);
}

TEST(PulseSoundOutputWithoutServerTest, SaysTheSoundServerCannotBeReached) {
    TemporaryHome home;
    PulseSoundOutput output("unix:" + (home / "no-server").string());
    try {
        output.setVolume(0.5);
        FAIL() << "set a volume without a server";
    } catch (const SoundOutputError& error) {
        EXPECT_THAT(error.what(), StartsWith("The volume cannot be changed: the sound server "
                                             "cannot be reached"));
    }
    EXPECT_THROW(output.devices(), SoundOutputError);
}

}  // namespace
}  // namespace orvex
