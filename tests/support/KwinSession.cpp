/*
 * Brings up a private session bus and a headless KWin in a temporary folder, and starts client
 * programs against them. The constructor sets the order: lay out the folder, hand it to the
 * session's user, start the bus and read its address, prepare the service cache, start KWin, then
 * poll until it answers. The bus, KWin and the clients all pass through asSessionUser, which drops
 * root when user_ is set. environment() supplies the clients' variables and is complete only once
 * busAddress_ has been read.
 */
#include "support/KwinSession.h"

#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/SwaySession.h"

namespace orvex::testing {
namespace {

// Serves as both uid and gid of the session when the test is root.
constexpr uid_t kNobody = 65534;
// KWin comes up within a few seconds here; the bound only stops a broken installation from
// hanging the test.
constexpr auto kStartBound = std::chrono::seconds(30);

// Anyone may connect (the test as root, the session as its user), own any name and call anyone.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Whether KWin's global shortcut service and its scripting both answer on the bus at `address`
// (KWin takes its names a moment before it serves its scripting).
bool kwinAnswers(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
        return false;
    }
    // sd-bus stores a "b" value as an int, so this cannot be a bool. It stays 0 when any step
    // below fails, which the caller takes as "not yet".
    int owned = 0;
    sd_bus_message* reply = nullptr;
    // The chain stops at the first failure. Marking the connection as a bus client makes sd-bus
    // say Hello to the daemon, which a message bus requires before it routes calls.
    if (sd_bus_set_address(bus, address.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
        sd_bus_start(bus) >= 0 &&
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                           "org.kde.kglobalaccel") >= 0) {
        sd_bus_message_read(reply, "b", &owned);
    }
    // Only the success of the call counts: a reply that the script is not loaded still proves that
    // scripting is served.
    const bool scripting =
        owned != 0 &&
        sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                           "isScriptLoaded", nullptr, nullptr, "s", "orvex-probe") >= 0;
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return scripting;
}

}  // namespace

std::optional<std::string> KwinSession::missingTool() {
    // Returns the first tool missing in this order. The constructor dereferences several of these
    // lookups unchecked, so a test must ask here before it builds a session.
    for (const char* tool : {"kwin_wayland", "kbuildsycoca5", "dbus-daemon",
                             "dbus-update-activation-environment", "setpriv"}) {
        if (!programOnPath(tool)) {
            return std::string(tool);
        }
    }
    return std::nullopt;
}

KwinSession::Folder::Folder() {
    // mkdtemp writes the chosen name over the XXXXXX in place, hence the mutable string that is
    // then kept as the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-kwin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create KWin's folder");
    }
    path = pattern;
}

// folder_ is declared before the processes, so it is destroyed after them, also when the session's
// constructor throws. The error code keeps a failed removal from throwing out of a destructor.
KwinSession::Folder::~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

KwinSession::KwinSession(const std::vector<std::string>& fakeInputPrograms) {
    const std::filesystem::path& folder = folder_.path;
    home_ = folder / "home";
    runtimeFolder_ = folder / "run";
    const std::filesystem::path applications = home_ / ".local/share/applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directory(runtimeFolder_);
    std::filesystem::create_directory(folder / "bin");
    // A plain copy carries no file capabilities.
    const std::filesystem::path kwin = folder / "bin/kwin_wayland";
    std::filesystem::copy_file(*programOnPath("kwin_wayland"), kwin);
    const std::filesystem::path busConfig = folder / "bus.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // bus reads it.
    std::ofstream(busConfig) << kBusConfig;
    // The index keeps the entries apart: two programs give orvex-test-0.desktop and
    // orvex-test-1.desktop, even if both name the same path.
    for (size_t i = 0; i < fakeInputPrograms.size(); ++i) {
        std::ofstream(applications / ("orvex-test-" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Orvex test client\nNoDisplay=true\n"
            << "Exec=" << fakeInputPrograms[i] << "\n"
            << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,zwlr_data_control_manager_v1\n"
            << "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
    }
    // Comes after the last file is written, because the hand-over reaches only what exists at that
    // moment. Without root, user_ stays empty and programs run as the test's own user.
    if (::geteuid() == 0) {
        user_ = kNobody;
        handToSessionUser(folder);
    }
    ::chmod(folder.c_str(), 0755);
    ::chmod(runtimeFolder_.c_str(), 0700);

    // --nofork keeps the daemon as the process bus_ holds, so that ending bus_ ends the daemon;
    // the address is printed on descriptor 1, the pipe read below.
    const auto busCommand =
        asSessionUser({*programOnPath("dbus-daemon"), "--config-file=" + busConfig.string(),
                       "--nofork", "--print-address=1"});
    bus_ = std::make_unique<PipedProcess>(
        busCommand.front(), std::vector<std::string>(busCommand.begin() + 1, busCommand.end()),
        std::map<std::string, std::string>{});
    const auto address = bus_->readStdoutLine(std::chrono::seconds(10));
    if (!address || address->empty()) {
        throw std::runtime_error("the session bus did not start");
    }
    // Must be set before the first runClient, whose environment() passes it on.
    busAddress_ = *address;
    // Services the bus starts on demand take the session's variables from it; without them
    // KDE's services abort.
    if (runClient({"dbus-update-activation-environment", "--all"}) != 0 ||
        runClient({"kbuildsycoca5", "--noincremental"}) != 0) {
        throw std::runtime_error("cannot prepare KWin's session");
    }
    std::map<std::string, std::string> variables = environment();
    // KWin is to create the display, not connect to one, so the name reaches it through --socket
    // instead.
    variables["WAYLAND_DISPLAY"] = "";
    const auto command = asSessionUser({kwin.string(), "--virtual", "--no-lockscreen", "--socket",
                                        waylandDisplay_, "--width", "1280", "--height", "800"});
    // The last argument sends KWin's stderr to /dev/null, as nothing reads it here and a full pipe
    // would block the compositor.
    kwin_ = std::make_unique<PipedProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()), variables,
        false);
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    // The bus is probed only once the socket file run/wayland-orvex exists; both are needed, as
    // clients use the one and tests the other.
    while (!std::filesystem::exists(runtimeFolder_ / waylandDisplay_) ||
           !kwinAnswers(busAddress_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("KWin did not come up in " + folder.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

KwinSession::~KwinSession() {
    // KWin goes before the bus it is connected to; the folder follows when the members are
    // destroyed.
    kwin_.reset();
    bus_.reset();
}

// PipedProcess lets a child inherit whatever is not named here, so DISPLAY is blanked rather than
// left out; otherwise the test's own X display would leak into the session.
std::map<std::string, std::string> KwinSession::environment() const {
    return {{"XDG_SESSION_TYPE", "wayland"},
            {"XDG_CURRENT_DESKTOP", "KDE"},
            {"WAYLAND_DISPLAY", waylandDisplay_},
            {"XDG_RUNTIME_DIR", runtimeFolder_.string()},
            {"HOME", home_.string()},
            {"XDG_CONFIG_HOME", (home_ / ".config").string()},
            {"XDG_DATA_HOME", (home_ / ".local/share").string()},
            {"XDG_CACHE_HOME", (home_ / ".cache").string()},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
            {"QT_QPA_PLATFORM", "wayland"},
            {"GDK_BACKEND", "wayland"},
            {"DISPLAY", ""}};
}

std::vector<std::string> KwinSession::asSessionUser(const std::vector<std::string>& command) const {
    std::vector<std::string> resolved = command;
    // PipedProcess does not search PATH, so the name is resolved here; one that is not found stays
    // as given.
    resolved.front() = programOnPath(resolved.front()).value_or(resolved.front());
    if (!user_) {
        return resolved;
    }
    const std::string id = std::to_string(*user_);
    // setpriv replaces itself with the program, so the pid, signals and exit status are the
    // program's own. As root, {"kbuildsycoca5", "--noincremental"} becomes setpriv --reuid=65534
    // --regid=65534 --clear-groups -- followed by the resolved path and --noincremental.
    std::vector<std::string> wrapped = {*programOnPath("setpriv"), "--reuid=" + id, "--regid=" + id,
                                        "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), resolved.begin(), resolved.end());
    return wrapped;
}

std::unique_ptr<PipedProcess> KwinSession::startClient(
    const std::vector<std::string>& command,
    const std::map<std::string, std::string>& variables) const {
    const auto line = asSessionUser(command);
    std::map<std::string, std::string> merged = environment();
    // Assignment rather than insert, so that the caller's value replaces the session's.
    for (const auto& [name, value] : variables) {
        merged[name] = value;
    }
    return std::make_unique<PipedProcess>(
        line.front(), std::vector<std::string>(line.begin() + 1, line.end()), merged);
}

void KwinSession::handToSessionUser(const std::filesystem::path& folder) const {
    if (!user_) {
        return;
    }
    // lchown changes a symbolic link itself, so a link in the folder does not give away the file
    // it points to.
    const auto hand = [this](const std::filesystem::path& path) {
        if (::lchown(path.c_str(), *user_, *user_) != 0) {
            throw std::runtime_error("cannot hand " + path.string() + " to KWin's user");
        }
    };
    // The iterator below yields only what is inside the folder, not the folder itself.
    hand(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        hand(entry.path());
    }
}

int KwinSession::runClient(const std::vector<std::string>& command) const {
    auto client = startClient(command);
    client->closeStdin();
    // Output is read and dropped before waiting, since a client that fills its pipe would block
    // and not exit.
    while (client->readStdoutLine()) {
    }
    return client->wait();
}

// `quiet` starts again with each read: at ten seconds, a program that prints every nine keeps the
// wait going. Lines passed over are consumed, so a later call sees only what follows the match.
bool waitForLine(PipedProcess& process, const std::string& line, std::chrono::milliseconds quiet) {
    while (const auto next = process.readStdoutLine(quiet)) {
        if (*next == line) {
            return true;
        }
    }
    return false;
}

}  // namespace orvex::testing
