// The speech tools of `orvex mcp` on the real speech services (espeak-ng, pocketsphinx), with a
// sound server of the test's own: a pipe source the test speaks into as the default input and a
// null sink whose monitor the test records as the default output.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/RunLoop.h"
#include "mcp/server/tools/SpeechTool.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxRecognizer.h"
#include "support/MCPToolServer.h"
#include "support/PrivateSoundServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing::MCPToolServer;
using testing::PrivateSoundServer;
using testing::TemporaryHome;

constexpr int kRate = 16000;
const std::vector<std::string> kCommands{"stop the music", "play the music", "open the mail",
                                         "close the window", "next track"};

class MCPSpeechToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateSoundServer::installed()) {
            GTEST_SKIP() << "the sound server (package pulseaudio) is not installed";
        }
        if (recognizer->availability("en-US") != RecognitionAvailability::available) {
            GTEST_SKIP() << "the speech model (package pocketsphinx-en-us) is not installed";
        }
        if (speech->unavailableReason()) {
            GTEST_SKIP() << *speech->unavailableReason();
        }
        sound = std::make_unique<PrivateSoundServer>(
            home,
            "load-module module-null-sink sink_name=speakers "
            "sink_properties=device.description=Speakers\n"
            "load-module module-pipe-source source_name=microphone file=" +
                microphone().string() +
                " format=s16le rate=16000 channels=1 "
                "source_properties=device.description=Microphone\n"
                "set-default-sink speakers\n"
                "set-default-source microphone\n");
        ASSERT_TRUE(sound->started());
        server = std::make_unique<MCPToolServer>(ORVEX_BINARY, home, "agent",
                                                 sound->clientEnvironment());
    }

    std::filesystem::path microphone() const { return home / "microphone"; }

    // `text` as espeak-ng says it at 16 kHz, then silence up to `seconds` in all.
    std::vector<int16_t> spokenFor(const std::string& text, double seconds) {
        const auto file = home / "phrase.wav";
        speech->speakToFile({text, std::nullopt, 150}, file);
        auto samples = readSpeechWav(file);
        samples.resize(std::max(samples.size(), size_t(seconds * kRate)), 0);
        return samples;
    }

    // What `listen` for `seconds` answers while the microphone hears `samples`. The source only
    // delivers what is written to its pipe, so the samples go in once the recording has started,
    // and must last at least as long as the listening.
    json listenTo(const std::vector<int16_t>& samples, double seconds) {
        auto answer = std::async(std::launch::async, [this, seconds] {
            return server->call("listen", {{"duration", seconds}});
        });
        EXPECT_TRUE(sound->waitForRecordingFrom("microphone"));
        const int pipe = ::open(microphone().c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(pipe, 0) << std::strerror(errno);
        const auto* bytes = reinterpret_cast<const char*>(samples.data());
        for (size_t done = 0, size = samples.size() * 2; pipe >= 0 && done < size;) {
            const ssize_t wrote = ::write(pipe, bytes + done, size - done);
            if (wrote <= 0) {
                ADD_FAILURE() << "cannot feed the microphone: " << std::strerror(errno);
                break;
            }
            done += size_t(wrote);
        }
        ::close(pipe);
        return answer.get();
    }

    TemporaryHome home;
    RunLoop loop;
    std::shared_ptr<EspeakSpeechSynthesizer> speech = EspeakSpeechSynthesizer::create(loop);
    std::shared_ptr<PocketsphinxRecognizer> recognizer = PocketsphinxRecognizer::create(loop);
    std::unique_ptr<PrivateSoundServer> sound;
    std::unique_ptr<MCPToolServer> server;
};

TEST_F(MCPSpeechToolsTest, ListenHearsSpeechFromTheDefaultInputAndNothingInSilence) {
    // The tool offers free dictation only, which is weak on a synthetic voice: what it heard is
    // checked to be words, and the word error rate is reported rather than asserted.
    const std::string phrase = "please stop the music and open the mail in the evening";
    const json heard = listenTo(spokenFor(phrase, 5), 5);
    ASSERT_FALSE(heard.value("isError", false)) << heard.dump();
    const json reply = json::parse(heard["content"][0]["text"].get<std::string>());
    const std::string text = reply["text"];
    EXPECT_THAT(text, ::testing::MatchesRegex("[a-z' ]+"));
    EXPECT_EQ(reply["duration_seconds"], 5);
    EXPECT_GT(reply["peak_audio_level"].get<double>(), 0.1);
    RecordProperty("free_dictation", text);
    RecordProperty("word_error_rate", std::to_string(wordErrorRate(phrase, text)));
    std::cout << "heard '" << text << "' for '" << phrase << "', word error rate "
              << wordErrorRate(phrase, text) << "\n";

    EXPECT_EQ(listenTo(std::vector<int16_t>(kRate * 2, 0), 1)["content"][0]["text"],
              "No speech detected during 1s of listening., peak_audio_level: 0");
}

TEST_F(MCPSpeechToolsTest, ListenOnAnInputThatDeliversNothingEndsAtItsDurationEachTime) {
    // The pipe stays open and empty: the sound server records from it but never gets a sample.
    const int pipe = ::open(microphone().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pipe, 0) << std::strerror(errno);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(server->callForText("listen", {{"duration", 1}}),
                  "No speech detected during 1s of listening., peak_audio_level: 0");
        // A recording that waited on the input for ever would only be given up after the tool's
        // grace; an earlier one left behind would hold up this one just as long.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(1) + mcp::SpeechTool::kRecognitionGrace);
    }
    ::close(pipe);
}

TEST_F(MCPSpeechToolsTest, SpeakPlaysOnTheDefaultOutput) {
    if (!std::filesystem::exists("/usr/bin/parec")) {
        GTEST_SKIP() << "the sound recorder parec (package pulseaudio-utils) is not installed";
    }
    const auto recording = home / "speakers.raw";
    testing::PipedProcess recorder(
        "/usr/bin/parec",
        {"--device=speakers.monitor", "--rate=16000", "--channels=1", "--format=s16le", "--raw",
         "--latency-msec=20", recording.string()},
        sound->clientEnvironment(), false);
    ASSERT_TRUE(sound->waitForRecordingFrom("speakers.monitor"));

    EXPECT_EQ(server->callForText("speak", {{"text", "stop the music"}, {"rate", 150}}),
              "Spoke 3 words (14 characters)");
    // The speech has been played into the sink; its monitor reaches the recorder a little later,
    // so the recording is kept until another half second has come in after it.
    const auto spoken = std::filesystem::file_size(recording);
    for (int poll = 0; poll < 500 && std::filesystem::file_size(recording) < spoken + kRate;
         ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    recorder.sendSignal(SIGINT);
    recorder.wait();

    std::ifstream in(recording, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    EXPECT_EQ(recognizer->transcribe(samples, kCommands), "stop the music");
}

TEST_F(MCPSpeechToolsTest, BackgroundSpeechStopsOnRequest) {
    EXPECT_EQ(server->callForText("speak", {{"text",
                                             "a rather long sentence that takes a while to "
                                             "say aloud, longer than the test runs"},
                                            {"wait", false}}),
              "Speaking 81 characters in background. Use stop_speaking to interrupt.");
    EXPECT_EQ(server->callForText("stop_speaking", json::object()), "Stopped speaking.");
    EXPECT_EQ(server->callForText("stop_speaking", json::object()), "No speech in progress.");
}

TEST_F(MCPSpeechToolsTest, ListsTheServersInputsAndTheVoicesWithTheirLanguages) {
    const json inputs = server->callForJson("list_input_devices", json::object());
    EXPECT_EQ(inputs["devices"],
              json::parse(R"([{"id": "microphone", "name": "Microphone", "is_default": true}])"));
    EXPECT_EQ(inputs["default_device_id"], "microphone");
    EXPECT_EQ(server->callForJson("check_permissions",
                                  json::object())["permissions"]["microphone"]["granted"],
              true);

    const json all = server->callForJson("list_voices", json::object());
    const json english = server->callForJson("list_voices", {{"language", "en"}});
    EXPECT_GT(english["count"].get<int>(), 0);
    EXPECT_GT(all["count"].get<int>(), english["count"].get<int>());
    for (const json& voice : english["voices"]) {
        EXPECT_THAT(voice["language"].get<std::string>(), ::testing::StartsWith("en"));
        EXPECT_FALSE(voice["name"].get<std::string>().empty());
    }
}

TEST(MCPSpeechToolsWithoutInputTest, ListenSaysThereIsNoInputDevice) {
    std::ifstream cards("/proc/asound/pcm");
    for (std::string line; std::getline(cards, line);) {
        if (line.find("capture") != std::string::npos) {
            GTEST_SKIP() << "this machine has a sound card that can record";
        }
    }
    TemporaryHome home;
    std::filesystem::create_directories(home / "run");
    MCPToolServer server(ORVEX_BINARY, home, "agent",
                         {{"XDG_RUNTIME_DIR", (home / "run").string()},
                          {"PULSE_SERVER", "unix:" + (home / "no-server").string()}});
    EXPECT_EQ(server.callForJson("list_input_devices", json::object())["count"], 0);
    EXPECT_EQ(server.callForJson("check_permissions",
                                 json::object())["permissions"]["microphone"]["granted"],
              false);
    const json heard = server.call("listen", {{"duration", 1}});
    EXPECT_TRUE(heard.value("isError", false));
    EXPECT_THAT(heard["content"][0]["text"].get<std::string>(),
                HasSubstr("No audio input device found. Connect a microphone and make sure this "
                          "user may use it (an input of the sound server, or the audio group)."));
}

}  // namespace
}  // namespace orvex
