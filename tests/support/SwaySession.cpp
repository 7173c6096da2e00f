/*
 * Runs a throwaway sway compositor for tests, along with the clients that talk to it. The
 * constructor prepares a folder and a configuration, launches sway, then polls until both its IPC
 * socket and its Wayland socket accept connections. What that poll finds feeds environment(),
 * which clients and swaymsg calls are then given. Under root, sway and the clients are wrapped to
 * run as another user, while swaymsg runs as the test itself. Tests should ask missingTool first,
 * since later code dereferences the looked-up paths of the tools it needs.
 */
#include "support/SwaySession.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orvex::testing {
namespace {

// The unprivileged user every Debian system has, for a test that runs as root.
constexpr uid_t kNobody = 65534;

// sway comes up within a second here; the bound only stops a broken installation from hanging
// the test.
constexpr auto kStartBound = std::chrono::seconds(20);

// A socket file can exist before anyone listens on it, so only a successful connect counts as an
// answer.
bool answers(const std::string& socketPath) {
    sockaddr_un address{};
    // The path needs room for its terminating NUL: with Linux's 108-byte sun_path, 107 characters
    // fit and 108 are turned away.
    if (socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Puts back the LF that readStdoutLine strips, so a last line that had none gains one.
std::string drained(PipedProcess& process) {
    std::string text;
    while (const auto line = process.readStdoutLine()) {
        text += *line + "\n";
    }
    return text;
}

}  // namespace

bool pollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // Checked only after a failed look, so `done` runs at least once and a condition that
        // holds late still counts as success.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<std::string> programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Joining with an absolute `name` drops the folder, so a full path resolves to itself when
        // it is executable.
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// Fixed tools are checked before `clients`, and the first one missing is returned. setpriv is
// required even when the test does not run as root.
std::optional<std::string> SwaySession::missingTool(const std::vector<std::string>& clients) {
    std::vector<std::string> tools = {"sway", "swaymsg", "wtype", "setpriv"};
    tools.insert(tools.end(), clients.begin(), clients.end());
    for (const std::string& tool : tools) {
        if (!programOnPath(tool)) {
            return tool;
        }
    }
    return std::nullopt;
}

SwaySession::Folder::Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-sway-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so `pattern` holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create sway's folder");
    }
    path = pattern;
}

SwaySession::Folder::~Folder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

SwaySession::SwaySession(const std::string& extraConfig) {
    const std::filesystem::path& folder = folderOwner_.path;
    runtimeFolder_ = folder / "run";
    configFile_ = folder / "config";
    std::filesystem::create_directory(runtimeFolder_);
    std::ofstream(configFile_) << "output HEADLESS-1 resolution 1280x800\n" << extraConfig << "\n";
    if (::geteuid() == 0) {
        user_ = kNobody;
        // The folder, its runtime folder and the configuration were just created by root; sway's
        // user must own them to create its sockets there.
        for (const auto& path : {folder, runtimeFolder_, configFile_}) {
            if (::chown(path.c_str(), kNobody, kNobody) != 0) {
                throw std::runtime_error("cannot hand " + path.string() + " to sway's user");
            }
        }
    }
    ::chmod(folder.c_str(), 0755);
    ::chmod(runtimeFolder_.c_str(), 0700);

    // Both socket names are still empty here, so the entries for them are overridden below.
    std::map<std::string, std::string> variables = environment();
    // A compositor of the test's own, never a nested one on the developer's session. sway makes
    // its IPC socket where SWAYSOCK says, when nothing is there yet.
    variables["WAYLAND_DISPLAY"] = "";
    variables["SWAYSOCK"] = (runtimeFolder_ / "sway-ipc.sock").string();
    // The headless backend provides the virtual output HEADLESS-1 that the configuration sizes,
    // and pixman draws in software, without a GPU.
    variables["WLR_BACKENDS"] = "headless";
    variables["WLR_LIBINPUT_NO_DEVICES"] = "1";
    variables["WLR_RENDERER"] = "pixman";
    const auto command = asSessionUser({*programOnPath("sway"), "-c", configFile_.string()});
    // sway logs only errors by default: a few lines, which say why it did not come up.
    sway_ = std::make_unique<PipedProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()), variables);

    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (ipcSocket_.empty() || waylandDisplay_.empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::string log;
            // The short limit ends the reading when sway is still running but has nothing more to
            // log.
            while (const auto line = sway_->readStderrLine(std::chrono::milliseconds(200))) {
                log += "\n" + *line;
            }
            throw std::runtime_error("sway did not come up in " + folder.string() + ":" + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code error;
        // A folder that cannot be opened gives no entries, and the next round tries again.
        for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder_, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "sway-ipc.sock" && answers(entry.path().string())) {
                ipcSocket_ = entry.path().string();
            } else if (name.starts_with("wayland-") && !name.ends_with(".lock") &&
                       answers(entry.path().string())) {
                // Only the file name is kept, because clients look it up inside XDG_RUNTIME_DIR.
                waylandDisplay_ = name;
            }
        }
    }
}

SwaySession::~SwaySession() = default;

std::map<std::string, std::string> SwaySession::environment() const {
    return {{"XDG_SESSION_TYPE", "wayland"},
            {"WAYLAND_DISPLAY", waylandDisplay_},
            {"SWAYSOCK", ipcSocket_},
            {"XDG_RUNTIME_DIR", runtimeFolder_.string()},
            {"HOME", folderOwner_.path.string()},
            {"DISPLAY", ""}};
}

// As root, {"/usr/bin/foot", "-v"} becomes setpriv --reuid=65534 --regid=65534 --clear-groups --
// /usr/bin/foot -v; the "--" keeps setpriv from reading the command's own options.
std::vector<std::string> SwaySession::asSessionUser(const std::vector<std::string>& command) const {
    if (!user_) {
        return command;
    }
    const std::string id = std::to_string(*user_);
    std::vector<std::string> wrapped = {*programOnPath("setpriv"), "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

std::unique_ptr<PipedProcess> SwaySession::startClient(
    const std::vector<std::string>& command) const {
    std::vector<std::string> resolved = command;
    // `command` must not be empty. A program that is not on the PATH keeps its name as given.
    resolved.front() = programOnPath(resolved.front()).value_or(resolved.front());
    const auto line = asSessionUser(resolved);
    auto client = std::make_unique<PipedProcess>(
        line.front(), std::vector<std::string>(line.begin() + 1, line.end()), environment());
    client->closeStdin();
    return client;
}

int SwaySession::runClient(const std::vector<std::string>& command) const {
    const auto client = startClient(command);
    // Output is read before waiting, since a client blocked on a full pipe would never exit.
    drained(*client);
    return client->wait();
}

std::string SwaySession::swaymsg(const std::vector<std::string>& arguments) const {
    // Naming the socket with -s ties the call to this session's sway.
    std::vector<std::string> line = {"-s", ipcSocket_};
    line.insert(line.end(), arguments.begin(), arguments.end());
    PipedProcess swaymsg(*programOnPath("swaymsg"), line, environment());
    swaymsg.closeStdin();
    const std::string output = drained(swaymsg);
    // The exit status is dropped, so callers can judge the call only by its output.
    swaymsg.wait();
    return output;
}

}  // namespace orvex::testing
