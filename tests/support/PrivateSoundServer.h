#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// A PulseAudio server of the test's own in a temporary home, on the socket its clients find
// through XDG_RUNTIME_DIR as a session's would. `modules` are the lines of its start-up script
// (null sinks, a pipe source...); the native protocol is loaded for them. Its log (level info)
// stays readable through process(), so that a test can wait for a stream to be created.
class PrivateSoundServer {
  public:
    static constexpr const char* kBinary = "/usr/bin/pulseaudio";
    static bool installed() { return std::filesystem::exists(kBinary); }

    PrivateSoundServer(const TemporaryHome& home, const std::string& modules)
        : runtime_(home / "run") {
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        const auto script = home / "sound-server.pa";
        std::ofstream(script) << "load-module module-native-protocol-unix auth-anonymous=1\n"
                              << modules;
        process_ = std::make_unique<PipedProcess>(
            kBinary,
            std::vector<std::string>{"-n", "-F", script.string(), "--daemonize=no",
                                     "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--log-target=stderr", "--log-level=info"},
            std::map<std::string, std::string>{{"HOME", home.root().string()},
                                               {"XDG_RUNTIME_DIR", runtime_.string()},
                                               {"XDG_CONFIG_HOME", (home / "config").string()}});
        started_ = process_->waitForStderrContaining("Daemon startup complete").has_value();
    }

    bool started() const { return started_; }
    std::string address() const { return "unix:" + (runtime_ / "pulse" / "native").string(); }
    // What a client needs in its environment to find this server as its session's.
    std::map<std::string, std::string> clientEnvironment() const {
        return {{"XDG_RUNTIME_DIR", runtime_.string()}};
    }
    // Waits until the server logs that it created a recording stream on `source`.
    bool waitForRecordingFrom(const std::string& source) {
        while (const auto line = process_->waitForStderrContaining("Created output")) {
            if (line->find(" on " + source + " ") != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    PipedProcess& process() { return *process_; }

  private:
    std::filesystem::path runtime_;
    std::unique_ptr<PipedProcess> process_;
    bool started_ = false;
};

}  // namespace orvex::testing
