/*
 * Probes the file system for a speech model folder and an openable capture device, and reports the
 * findings on a stream. Each answer is printed on the thread that delivers it, under the output
 * mutex, while the completion flags change only in tasks posted to the loop and so need no lock.
 * Nothing resets those flags, so an object serves one start(). It must outlive both answers and
 * the closing timer, whose callbacks hold `this`.
 */
#include "mcp/server/MCPPermissionSetup.h"

#include <unistd.h>

#include <string>

namespace orvex::mcp {

namespace {

// With no default label, compilers can warn when an enumerator is added; the final return also
// catches values outside the enum.
const char* speechLine(SpeechAuthorization status) {
    switch (status) {
        case SpeechAuthorization::authorized:
            return "✅ Speech Recognition: GRANTED";
        case SpeechAuthorization::denied:
            return "❌ Speech Recognition: MISSING — install the offline speech model (the "
                   "pocketsphinx-en-us package)";
        case SpeechAuthorization::restricted:
            return "⚠️  Speech Recognition: RESTRICTED by system policy";
        case SpeechAuthorization::notDetermined:
            return "⏳ Speech Recognition: still not determined";
        case SpeechAuthorization::unknown:
            break;
    }
    return "❓ Speech Recognition: unknown status";
}

}  // namespace

void MCPDefaultPermissionRequester::requestSpeechRecognition(
    std::function<void(SpeechAuthorization)> done) {
    // The error_code overload does not throw: a path that is missing or cannot be examined gives
    // false, hence denied.
    std::error_code error;
    done(std::filesystem::is_directory(speechModel_, error) ? SpeechAuthorization::authorized
                                                            : SpeechAuthorization::denied);
}

void MCPDefaultPermissionRequester::requestMicrophone(std::function<void(bool granted)> done) {
    bool usable = false;
    std::error_code error;
    // A folder that cannot be opened sets `error` and leaves the loop unentered, so the answer is
    // false.
    for (std::filesystem::directory_iterator entry(soundDevices_, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // "pcmC0D0c" passes, while "pcmC0D0p" fails on its last letter. The device must be both
        // readable and writable for this user.
        if (name.starts_with("pcmC") && name.ends_with('c') &&
            ::access(entry->path().c_str(), R_OK | W_OK) == 0) {
            usable = true;
            break;
        }
    }
    done(usable);
}

void MCPPermissionSetup::start() {
    out_ << "OrvexProMCP Permission Setup\n"
         << "===========================\n"
         << "\n"
         << "Checking what speech-to-text (listen tool) needs: a microphone this user may open "
            "and the offline speech model...\n"
         << "Linux asks no consent for them, so no dialog appears.\n"
         << "\n"
         << std::flush;
    requester_.requestSpeechRecognition([this](SpeechAuthorization status) {
        {
            // The requester may answer before its request returns, on this same thread, so start()
            // must not hold this mutex while it asks.
            std::lock_guard lock(outputMutex_);
            out_ << speechLine(status) << '\n' << std::flush;
        }
        loop_.post([this, status] {
            speechDone_ = true;
            // Starts true and can only fall to false, so the order of the two answers does not
            // matter.
            allGranted_ = allGranted_ && status == SpeechAuthorization::authorized;
            checkCompletion();
        });
    });
    requester_.requestMicrophone([this](bool granted) {
        {
            std::lock_guard lock(outputMutex_);
            out_ << (granted ? "✅ Microphone: GRANTED"
                             : "❌ Microphone: MISSING — connect a microphone and make sure this "
                               "user may open it (a PulseAudio or PipeWire session, or the audio "
                               "group)")
                 << '\n'
                 << std::flush;
        }
        loop_.post([this, granted] {
            micDone_ = true;
            allGranted_ = allGranted_ && granted;
            checkCompletion();
        });
    });
}

void MCPPermissionSetup::checkCompletion() {
    // Only the second answer to reach the loop gets past this, whichever it is.
    if (!speechDone_ || !micDone_) {
        return;
    }
    {
        std::lock_guard lock(outputMutex_);
        out_ << "\n"
             << (allGranted_ ? "Permission setup complete. You can now use the 'listen' tool.\n"
                             : "Permission setup complete. The 'listen' tool needs what is "
                               "marked above.\n")
             << "Exiting in 3 seconds...\n"
             << std::flush;
    }
    // The loop has to keep running until this fires, or onFinished_ is not called.
    loop_.asyncAfter(std::chrono::seconds(3), [this] { onFinished_(); });
}

}  // namespace orvex::mcp
