/*
 * Checks the offline recogniser by a round trip: the synthesizer speaks a phrase into a sound file
 * and the recogniser has to give the words back. Live listening is tried against a missing sound
 * server and a private one, chosen through PULSE_SERVER, and its results arrive through the loop.
 * Where the speech model, the synthesizer or the sound server is not there, the tests that need it
 * are skipped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "base/RunLoop.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxRecognizer.h"
#include "support/LoopWait.h"
#include "support/PrivateSoundServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PrivateSoundServer;
using testing::TemporaryHome;

TEST(WordErrorRateTest, CountsWordEditsOverTheExpectedWords) {
    struct Case {
        const char* expected;
        const char* heard;
        double rate;
    };
    // The rate is the edits divided by the expected words. "ah well" replaces both words of two,
    // giving 1; "stop music" drops one of three, giving 1/3; the doubled "the" and the added "now"
    // are two edits on three words, giving 2/3. Two empty texts give 0, not a division by zero.
    for (const Case& test : std::vector<Case>{{"stop the music", "stop the music", 0},
                                              {"hello world", "ah well", 1},
                                              {"stop the music", "stop music", 1.0 / 3},
                                              {"stop the music", "stop the the music now", 2.0 / 3},
                                              {"", "", 0}}) {
        SCOPED_TRACE(std::string(test.expected) + " / " + test.heard);
        EXPECT_DOUBLE_EQ(wordErrorRate(test.expected, test.heard), test.rate);
    }
}

class PocketsphinxRecognizerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        recognizer = PocketsphinxRecognizer::create(loop);
        // Asked before the synthesizer is made, because no test of this fixture can do without the
        // model.
        if (recognizer->availability("en-US") != RecognitionAvailability::available) {
            GTEST_SKIP() << "the speech model (package pocketsphinx-en-us) is not installed";
        }
        speech = EspeakSpeechSynthesizer::create(loop);
        if (speech->unavailableReason()) {
            GTEST_SKIP() << *speech->unavailableReason();
        }
    }

    // The text doubles as the file name, "next track" becoming "next track.wav", so it has to be
    // valid in a path. Speaking the same text again writes to the same file.
    std::filesystem::path spoken(const std::string& text) {
        const auto file = home / (text + ".wav");
        speech->speakToFile({text, std::nullopt, std::nullopt}, file);
        return file;
    }

    TemporaryHome home;
    RunLoop loop;
    // The fixture holds the owning reference; the last test gives it up while a listen is running.
    std::shared_ptr<PocketsphinxRecognizer> recognizer;
    std::shared_ptr<EspeakSpeechSynthesizer> speech;
};

TEST_F(PocketsphinxRecognizerTest, SynthesizedCommandsComeBackThroughAGrammar) {
    // The grammar holds more phrases than are spoken, so a match has to be picked out from among
    // others.
    const std::vector<std::string> commands{"stop the music", "play the music", "open the mail",
                                            "close the window", "next track"};
    for (const char* phrase : {"stop the music", "open the mail", "next track"}) {
        SCOPED_TRACE(phrase);
        EXPECT_EQ(recognizer->transcribeFile(spoken(phrase), commands), phrase);
    }
}

TEST_F(PocketsphinxRecognizerTest, FreeDictationHearsSomethingOfSynthesizedSpeech) {
    // Free dictation is weak on synthesized voices; the pipeline only has to deliver words.
    EXPECT_FALSE(recognizer->transcribeFile(spoken("hello world")).empty());
}

TEST_F(PocketsphinxRecognizerTest, LanguagesFilesAndDevicesItCannotUseAreSaidSo) {
    // Case and the separator do not matter in a language tag: en_us is taken as en-US.
    EXPECT_EQ(recognizer->availability("en_us"), RecognitionAvailability::available);
    EXPECT_EQ(recognizer->availability("fr-FR"), RecognitionAvailability::unsupportedLanguage);
    // A known language without its model is unavailable, which is a different answer from an
    // unsupported language.
    EXPECT_EQ(PocketsphinxRecognizer::create(loop, home / "no-model")->availability("en-US"),
              RecognitionAvailability::unavailable);

    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before it is read as sound.
    std::ofstream(home / "text.wav") << "not a recording";
    EXPECT_THROW(recognizer->transcribeFile(home / "text.wav"), SpeechError);
    // The recording is a proper one here, so the refusal concerns the grammar and its made-up
    // word.
    EXPECT_THROW(recognizer->transcribeFile(spoken("stop"), std::vector<std::string>{"zzqx"}),
                 SpeechError);

    // Without a sound server there is nothing to listen with.
    ::setenv("PULSE_SERVER", ("unix:" + (home / "no-server").string()).c_str(), 1);
    std::optional<RecognitionResult> result;
    recognizer->recognize({"en-US", std::chrono::seconds(1)},
                          [&result](const RecognitionResult& heard) { result = heard; });
    // The result comes from work on the loop, so the loop has to run until the callback has set
    // it.
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return result.has_value(); }));
    ::unsetenv("PULSE_SERVER");
    // The failure arrives as a result with an error and is not marked final, so it cannot pass for
    // a finished transcript.
    EXPECT_EQ(result->error, PocketsphinxRecognizer::kNoInputDevice);
    EXPECT_FALSE(result->isFinal);
}

TEST_F(PocketsphinxRecognizerTest, GoingAwayStopsAListenUnderWay) {
    if (!PrivateSoundServer::installed()) {
        GTEST_SKIP() << "the sound server (package pulseaudio) is not installed";
    }
    // An output's monitor as the input: it delivers silence for as long as it is recorded.
    PrivateSoundServer sound(home,
                             "load-module module-null-sink sink_name=speakers\n"
                             "set-default-source speakers.monitor\n");
    ASSERT_TRUE(sound.started());
    ::setenv("PULSE_SERVER", sound.address().c_str(), 1);
    bool delivered = false;
    // The listen would last 60 seconds, far beyond the 20 allowed below, so an early end can only
    // come from the recogniser going away.
    recognizer->recognize({"en-US", std::chrono::seconds(60)},
                          [&delivered](const RecognitionResult&) { delivered = true; });
    // Waits until the server sees the recording, so that the recogniser is dropped in the middle
    // of a listen and not before it began.
    const bool recording = sound.waitForRecordingFrom("speakers.monitor");
    ::unsetenv("PULSE_SERVER");
    ASSERT_TRUE(recording);

    // Watches the recogniser without keeping it alive.
    const std::weak_ptr<PocketsphinxRecognizer> held = recognizer;
    // Dropped on another thread, so that the test can put a bound on a destructor that blocks.
    auto gone = std::async(std::launch::async, [this] { recognizer.reset(); });
    // The bound only matters when the listen goes on to its minute's end.
    EXPECT_EQ(gone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    gone.get();
    // Gone for good, not kept alive by the listen until its end.
    EXPECT_TRUE(held.expired());
    // Runs whatever was still queued on the loop; even that must not call back after the
    // recogniser is gone.
    while (loop.performNext()) {
    }
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace orvex
