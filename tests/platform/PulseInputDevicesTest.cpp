// The sound server's inputs, from a private PulseAudio server in a temporary home.
#include <gtest/gtest.h>

#include "platform/linux/sound/PulseInputDevices.h"
#include "support/PrivateSoundServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PrivateSoundServer;
using testing::TemporaryHome;

// The null sink brings a monitor source with it in both cases, but the monitor is expected in the
// list only when it is the default source.
TEST(PulseInputDevicesTest, ListsInputsAndAMonitorOnlyWhenItIsTheDefault) {
    if (!PrivateSoundServer::installed()) {
        GTEST_SKIP() << "the sound server (package pulseaudio) is not installed";
    }
    struct Case {
        const char* name;
        const char* defaultSource;
        std::vector<AudioInputDevice> inputs;
    };
    const std::vector<Case> cases{
        {"a microphone", "microphone", {{"microphone", "Microphone", true}}},
        {"an output's monitor",
         "speakers.monitor",
         {{"speakers.monitor", "Monitor of Speakers", true}, {"microphone", "Microphone", false}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own home and server, because the default source is set by the script
        // the server starts with and the microphone's pipe lies in that home.
        TemporaryHome home;
        // The modules are loaded before the default is set, since the default names a source that
        // one of them creates.
        PrivateSoundServer server(home,
                                  "load-module module-null-sink sink_name=speakers "
                                  "sink_properties=device.description=Speakers\n"
                                  "load-module module-pipe-source source_name=microphone file=" +
                                      (home / "microphone").string() +
                                      " source_properties=device.description=Microphone\n"
                                      "set-default-source " +
                                      test.defaultSource + "\n");
        ASSERT_TRUE(server.started());
        EXPECT_EQ(pulseInputDevices(server.address()), test.inputs);
    }
}

TEST(PulseInputDevicesTest, NothingWithoutAServer) {
    TemporaryHome home;
    // An unreachable server gives no value, which callers can tell apart from an empty list of
    // inputs.
    EXPECT_EQ(pulseInputDevices("unix:" + (home / "no-server").string()), std::nullopt);
}

}  // namespace
}  // namespace orvex
