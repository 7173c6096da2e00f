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
              "Checking what speech-to-text (listen tool) needs: a microphone this user may "
              "open and the offline speech model...\n"
              "Linux asks no consent for them, so no dialog appears.\n"
              "\n"
              "❌ Microphone: MISSING — connect a microphone and make sure this user may open it "
              "(a PulseAudio or PipeWire session, or the audio group)\n"
              "⚠️  Speech Recognition: RESTRICTED by system policy\n"
              "\n"
              "Permission setup complete. The 'listen' tool needs what is marked above.\n"
              "Exiting in 3 seconds...\n");
    driver.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(finished);
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished);
}

// With everything there, setup says the listen tool can be used; a missing speech model is
// named with the package that brings it.
TEST(MCPPermissionSetupTest, SaysTheListenToolWorksOnlyWhenBothAreThere) {
    for (const auto speech : {SpeechAuthorization::authorized, SpeechAuthorization::denied}) {
        ManualClock clock;
        RunLoop loop(clock);
        LoopDriver driver(loop, clock);
        std::ostringstream out;
        ScriptedRequester requester;
        MCPPermissionSetup setup(loop, out, requester, [] {});
        setup.start();
        requester.microphone(true);
        requester.speech(speech);
        driver.runUntilIdle();
        const bool ready = speech == SpeechAuthorization::authorized;
        EXPECT_EQ(out.str().find("You can now use the 'listen' tool.") != std::string::npos, ready);
        EXPECT_EQ(out.str().find("❌ Speech Recognition: MISSING — install the offline speech "
                                 "model (the pocketsphinx-en-us package)") != std::string::npos,
                  !ready);
    }
}

// Speech recognition is there when the recogniser's model folder is installed.
TEST(MCPPermissionSetupTest, SpeechRecognitionIsGrantedOnlyWithTheModelInstalled) {
    testing::TemporaryHome home;
    const auto answer = [&home](const std::filesystem::path& model) {
        std::optional<SpeechAuthorization> status;
        MCPDefaultPermissionRequester(home / "snd", model)
            .requestSpeechRecognition([&status](SpeechAuthorization value) { status = value; });
        return status;
    };
    EXPECT_EQ(answer(home / "model"), SpeechAuthorization::denied);
    std::filesystem::create_directories(home / "model");
    EXPECT_EQ(answer(home / "model"), SpeechAuthorization::authorized);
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
