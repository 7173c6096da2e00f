#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/PipedProcess.h"

namespace orvex::testing {

// A headless KWin of the test's own (`kwin_wayland --virtual`, no GPU, no input device) with a
// session bus of its own, in a throwaway folder that holds its home and runtime folder. The
// packaged kwin_wayland carries file capabilities that a sandbox refuses, so the session runs a
// copy without them, still named kwin_wayland. Under root (as in CI) the bus, KWin and the clients
// the test starts run as the unprivileged user "nobody"; the bus lets the test itself, as root,
// call the services on it.
//
// KWin offers fake input and screenshots only to programs whose desktop entry names them: each
// program in `fakeInputPrograms` gets such an entry in the session's home, and the service cache
// is built before KWin starts. Everything ends, and the folder goes, with the object.
class KwinSession {
  public:
    // What the session needs that is not installed ("kwin_wayland", "kbuildsycoca5"), or nothing.
    static std::optional<std::string> missingTool();

    explicit KwinSession(const std::vector<std::string>& fakeInputPrograms = {});
    ~KwinSession();
    KwinSession(const KwinSession&) = delete;
    KwinSession& operator=(const KwinSession&) = delete;

    const std::string& busAddress() const { return busAddress_; }
    const std::string& waylandDisplay() const { return waylandDisplay_; }

    // The variables a program started in this session has.
    std::map<std::string, std::string> environment() const;
    // Runs a program of the session (as its user) until it ends; its exit status.
    int runClient(const std::vector<std::string>& command) const;
    // Starts a program of the session (as its user) and leaves it running, with the session's
    // variables and `variables` over them.
    std::unique_ptr<PipedProcess> startClient(
        const std::vector<std::string>& command,
        const std::map<std::string, std::string>& variables = {}) const;
    // Hands a folder and everything in it to the session's user, for a program started in the
    // session that keeps its files there.
    void handToSessionUser(const std::filesystem::path& folder) const;

  private:
    std::vector<std::string> asSessionUser(const std::vector<std::string>& command) const;

    struct Folder {
        Folder();
        ~Folder();
        std::filesystem::path path;
    };
    Folder folder_;
    std::filesystem::path home_;
    std::filesystem::path runtimeFolder_;
    std::string busAddress_;
    std::string waylandDisplay_ = "wayland-orvex";
    std::optional<uid_t> user_;
    std::unique_ptr<PipedProcess> bus_;
    std::unique_ptr<PipedProcess> kwin_;
};

// Reads a program's output until a line is `line`; false when it ends first or says nothing more
// within `quiet` (the test windows and clients of a KWin session report what happened to them).
bool waitForLine(PipedProcess& process, const std::string& line,
                 std::chrono::milliseconds quiet = std::chrono::seconds(10));

}  // namespace orvex::testing
