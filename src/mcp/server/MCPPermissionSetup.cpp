#include "mcp/server/MCPPermissionSetup.h"

namespace orvex::mcp {

namespace {

const char* speechLine(SpeechAuthorization status) {
    switch (status) {
        case SpeechAuthorization::authorized:
            return "✅ Speech Recognition: GRANTED";
        case SpeechAuthorization::denied:
            return "❌ Speech Recognition: DENIED — enable in System Settings → Privacy & Security "
                   "→ Speech Recognition";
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

void MCPPermissionSetup::start() {
    out_ << "OrvexProMCP Permission Setup\n"
         << "===========================\n"
         << "\n"
         << "Requesting permissions needed for speech-to-text (listen tool)...\n"
         << "Please click 'Allow' on each dialog that appears.\n"
         << "\n"
         << std::flush;
    requester_.requestSpeechRecognition([this](SpeechAuthorization status) {
        {
            std::lock_guard lock(outputMutex_);
            out_ << speechLine(status) << '\n' << std::flush;
        }
        loop_.post([this] {
            speechDone_ = true;
            checkCompletion();
        });
    });
    requester_.requestMicrophone([this](bool granted) {
        {
            std::lock_guard lock(outputMutex_);
            out_ << (granted ? "✅ Microphone: GRANTED"
                             : "❌ Microphone: DENIED — enable in System Settings → Privacy & "
                               "Security → Microphone")
                 << '\n'
                 << std::flush;
        }
        loop_.post([this] {
            micDone_ = true;
            checkCompletion();
        });
    });
}

void MCPPermissionSetup::checkCompletion() {
    if (!speechDone_ || !micDone_) {
        return;
    }
    {
        std::lock_guard lock(outputMutex_);
        out_ << "\n"
             << "Permission setup complete. You can now use the 'listen' tool.\n"
             << "Exiting in 3 seconds...\n"
             << std::flush;
    }
    loop_.asyncAfter(std::chrono::seconds(3), [this] { onFinished_(); });
}

}  // namespace orvex::mcp
