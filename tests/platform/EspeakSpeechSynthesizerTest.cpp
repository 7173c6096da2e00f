/*
 * Checks speech through eSpeak NG: the list of voices, speech written to a WAV file, and the
 * errors for an unknown voice or a sound server that cannot be reached. The tests use the real
 * synthesizer and its installed voice data, and are skipped where it reports itself unavailable.
 * The files are judged by their header fields and length, not by how they sound.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/RunLoop.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::TemporaryHome;

// Copies the four bytes in the machine's own order, which is the order of WAV fields on a
// little-endian host. memcpy is used because `at` need not be aligned; the caller makes sure that
// four bytes are there.
uint32_t little32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

class EspeakSpeechSynthesizerTest : public ::testing::Test {
  protected:
    // create returns an object even when speech is unavailable, so the reason can be asked of it.
    // A skip in SetUp keeps the test's body from running.
    void SetUp() override {
        speech = EspeakSpeechSynthesizer::create(loop);
        if (speech->unavailableReason()) {
            GTEST_SKIP() << *speech->unavailableReason() << " (package espeak-ng-data)";
        }
    }

    // Declared before the synthesizer that is created with it, so it is destroyed after it.
    RunLoop loop;
    std::shared_ptr<EspeakSpeechSynthesizer> speech;
};

TEST_F(EspeakSpeechSynthesizerTest, ListsVoicesWithTheirLanguages) {
    const std::vector<Voice> voices = speech->voices();
    const auto english = std::find_if(voices.begin(), voices.end(),
                                      [](const Voice& voice) { return voice.language == "en-US"; });
    ASSERT_NE(english, voices.end());
    EXPECT_FALSE(english->name.empty());
    EXPECT_FALSE(english->identifier.empty());
}

TEST_F(EspeakSpeechSynthesizerTest, SpeaksToA16KilohertzWavFileAtTheRateAsked) {
    TemporaryHome home;
    struct Case {
        std::optional<int> wordsPerMinute;
        const char* file;
    };
    // Bytes of sound per file. At 16000 samples a second and 2 bytes a sample, the lower bound
    // below is 32000 / 3 = 10666 bytes.
    std::vector<uint32_t> dataSizes;
    for (const Case& test : {Case{std::nullopt, "normal.wav"}, Case{350, "fast.wav"}}) {
        speech->speakToFile({"stop the music", std::nullopt, test.wordsPerMinute},
                            home / test.file);
        const std::string bytes = readFile(home / test.file);
        // The header takes 44 bytes, so a longer file holds sound, and the reads at 24 and 40 stay
        // within it.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(little32(bytes, 24), 16000u);
        // The field at 40 is the length of the sound data, which must be all that follows the
        // header.
        EXPECT_EQ(little32(bytes, 40), bytes.size() - 44);
        dataSizes.push_back(little32(bytes, 40));
    }
    // A third of a second at the least, and faster speech is shorter.
    EXPECT_GT(dataSizes[0], 16000u * 2 / 3);
    EXPECT_LT(dataSizes[1], dataSizes[0]);
}

TEST_F(EspeakSpeechSynthesizerTest, AnUnknownVoiceOrNoSoundServerIsASpeechError) {
    TemporaryHome home;
    EXPECT_THROW(speech->speakToFile({"hello", "no-such-voice", std::nullopt}, home / "x.wav"),
                 SpeechError);
    // The voice is refused without leaving an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(home / "x.wav"));

    ::setenv("PULSE_SERVER", ("unix:" + (home / "no-server").string()).c_str(), 1);
    // The socket named in PULSE_SERVER does not exist. The error comes from speak itself, not
    // through the callback.
    EXPECT_THROW(speech->speak({"hello", std::nullopt, std::nullopt}, [](bool) {}), SpeechError);
    ::unsetenv("PULSE_SERVER");
    // The failed start must not leave the synthesizer marked as speaking, so there is nothing to
    // stop either.
    EXPECT_FALSE(speech->isSpeaking());
    EXPECT_FALSE(speech->stopSpeaking());
}

}  // namespace
}  // namespace orvex
