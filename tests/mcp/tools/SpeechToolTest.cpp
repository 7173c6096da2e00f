#include "mcp/server/tools/SpeechTool.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"
#include "platform/SpeechRecognizer.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

class SpeechToolTest : public testing::FakeDesktopToolTest {
  protected:
    SpeechTool tool{platform.speechSynthesizer, platform.speechRecognizer};
};

TEST_F(SpeechToolTest, SpeakWaitsForTheEndOfTheSpeech) {
    auto answer = callInBackground([this] {
        return tool.speak({{"text", "three short words"}, {"rate", 1000}});
    });
    EXPECT_EQ(failureOf(driveUntilReady(answer)), "(success) Spoke 3 words (17 characters)");
    const auto started = desktop->journal().of<fake::journal::SpeechStarted>();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].request.wordsPerMinute, 500);  // the rate is kept within 50...500
}

TEST_F(SpeechToolTest, BackgroundSpeechStopsOnRequestOnce) {
    EXPECT_EQ(failureOf(tool.speak({{"text", "héllo there"}, {"wait", false}, {"voice", "Alex"}})),
              "(success) Speaking 11 characters in background. Use stop_speaking to interrupt.");
    EXPECT_TRUE(desktop->isSpeaking());
    EXPECT_EQ(failureOf(tool.stopSpeaking(json::object())), "(success) Stopped speaking.");
    EXPECT_FALSE(desktop->isSpeaking());
    EXPECT_EQ(failureOf(tool.stopSpeaking(json::object())), "(success) No speech in progress.");
}

TEST_F(SpeechToolTest, SpeakRefusesEmptyTextAndUnknownVoices) {
    EXPECT_EQ(failureOf(tool.speak({{"text", ""}})),
              "TOOL_FAILED: Required parameter: text (non-empty string)");
    EXPECT_EQ(failureOf(tool.speak({{"text", "hi"}, {"voice", "Nobody"}})),
              "TOOL_FAILED: Failed to start speech: Voice 'Nobody' not found");
}

TEST_F(SpeechToolTest, VoicesAreFilteredByLanguagePrefix) {
    desktop->setVoices(
        {{"v1", "Alex", "en-US"}, {"v2", "Jorge", "es-ES"}, {"v3", "Kate", "en_GB"}});
    EXPECT_EQ(resultJson(tool.listVoices(json::object()))["count"], 3);
    const json english = resultJson(tool.listVoices({{"language", "EN"}}));
    ASSERT_EQ(english["count"], 2);
    EXPECT_EQ(english["voices"][1]["name"], "Kate");
}

TEST_F(SpeechToolTest, ListenTranscribesWithinTheDurationLimits) {
    for (const auto& [asked, used] :
         std::vector<std::pair<double, double>>{{0.2, 1}, {100, 60}, {5, 5}}) {
        desktop->queueRecognizedSpeech("open the editor");
        auto answer = callInBackground([this, asked = asked] {
            return tool.listen({{"duration", asked}});
        });
        const json reply = resultJson(driveUntilReady(answer));
        EXPECT_EQ(reply["text"], "open the editor");
        EXPECT_EQ(reply["duration_seconds"], used) << asked;
        EXPECT_GT(reply["peak_audio_level"].get<double>(), 0);
    }
}

TEST_F(SpeechToolTest, ListenExplainsSilenceAndMissingServices) {
    auto silent = callInBackground([this] { return tool.listen({{"duration", 2}}); });
    EXPECT_EQ(failureOf(driveUntilReady(silent)),
              "(success) No speech detected during 2s of listening., peak_audio_level: 0.02");

    desktop->setRecognitionAvailability(RecognitionAvailability::unsupportedLanguage);
    EXPECT_EQ(failureOf(tool.listen({{"language", "xx-XX"}})),
              "TOOL_FAILED: Speech recognizer not available for language: xx-XX");
    desktop->setRecognitionAvailability(RecognitionAvailability::temporarilyUnavailable);
    EXPECT_EQ(failureOf(tool.listen(json::object())),
              "TOOL_FAILED: Speech recognizer is temporarily unavailable. Try again shortly.");
    desktop->setRecognitionAvailability(RecognitionAvailability::available);
    desktop->setAudioInputDevices({});
    EXPECT_EQ(failureOf(tool.listen(json::object())),
              "TOOL_FAILED: No audio input device found. Connect a microphone and make sure this "
              "user may use it (an input of the sound server, or the audio group).");
}

TEST_F(SpeechToolTest, InputDevicesNameTheDefault) {
    desktop->setAudioInputDevices({{"usb", "USB Mic", false}, {"builtin", "Built-in", true}});
    const json reply = resultJson(tool.listInputDevices(json::object()));
    EXPECT_EQ(reply["count"], 2);
    EXPECT_EQ(reply["default_device_id"], "builtin");
}

}  // namespace
}  // namespace orvex::mcp
