#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/LoopDriver.h"
#include "mcp/server/MCPPermissionSetup.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

// Answers each request only when the test says so, as a user at the dialogs would.
class ScriptedRequester final : public MCPPermissionRequester {
  public:
    void requestSpeechRecognition(std::function<void(SpeechAuthorization)> done) override {
        speech = std::move(done);
    }
    void requestMicrophone(std::function<void(bool)> done) override {
        microphone = std::move(done);
    }

    std::function<void(SpeechAuthorization)> speech;
    std::function<void(bool)> microphone;
};

TEST(MCPPermissionSetupTest, PrintsEachAnswerAndFinishesThreeSecondsAfterTheLast) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    std::ostringstream out;
    ScriptedRequester requester;
    bool finished = false;
    MCPPermissionSetup setup(loop, out, requester, [&] { finished = true; });

    setup.start();
    ASSERT_TRUE(requester.speech && requester.microphone);
    requester.microphone(false);
    driver.runUntilIdle();
    requester.speech(SpeechAuthorization::restricted);
    driver.runUntilIdle();

    EXPECT_EQ(out.str(),
              "OrvexProMCP Permission Setup\n"
              "===========================\n"
              "\n"
              "Requesting permissions needed for speech-to-text (listen tool)...\n"
              "Please click 'Allow' on each dialog that appears.\n"
              "\n"
              "❌ Microphone: DENIED — enable in System Settings → Privacy & Security → "
              "Microphone\n"
              "⚠️  Speech Recognition: RESTRICTED by system policy\n"
              "\n"
              "Permission setup complete. You can now use the 'listen' tool.\n"
              "Exiting in 3 seconds...\n");
    driver.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(finished);
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished);
}

// The microphone counts as granted only when this user can open a capture device.
TEST(MCPPermissionSetupTest, MicrophoneIsGrantedOnlyWithAUsableCaptureDevice) {
    testing::TemporaryHome home;
    const auto devices = home / "snd";
    std::filesystem::create_directories(devices);
    const auto answer = [&devices] {
        std::optional<bool> granted;
        MCPDefaultPermissionRequester(devices).requestMicrophone(
            [&granted](bool value) { granted = value; });
        return granted;
    };
    EXPECT_EQ(answer(), false);
    std::ofstream(devices / "pcmC0D0p");  // playback only
    std::ofstream(devices / "controlC0");
    EXPECT_EQ(answer(), false);
    std::ofstream(devices / "pcmC0D0c");
    EXPECT_EQ(answer(), true);
    std::optional<bool> withoutFolder;
    MCPDefaultPermissionRequester(home / "missing").requestMicrophone([&withoutFolder](bool value) {
        withoutFolder = value;
    });
    EXPECT_EQ(withoutFolder, false);
}

}  // namespace
}  // namespace orvex::mcp
