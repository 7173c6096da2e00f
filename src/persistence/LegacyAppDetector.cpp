#include "persistence/LegacyAppDetector.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/ProcessSupport.h"
#include "persistence/LegacyPlistReader.h"

namespace orvex {
namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool isLegacyExecutable(const std::string& name) {
    return std::ranges::any_of(LegacyAppDetector::kExecutableNames,
                               [&name](const char* known) { return name == known; });
}

// One variable of a process's starting environment, or none when it had none.
std::optional<std::string> environmentValue(const std::string& environment, std::string_view name) {
    size_t start = 0;
    while (start < environment.size()) {
        const size_t end = std::min(environment.find('\0', start), environment.size());
        const std::string_view entry(environment.data() + start, end - start);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The desktop id the process was launched from, when it is an earlier application's. The
// launcher's variables pass on to everything that application starts (a terminal, a script), so
// they count only for the process they name as the one launched.
std::optional<std::string> legacyDesktopEntry(const std::string& environment, pid_t pid) {
    const auto file = environmentValue(environment, "GIO_LAUNCHED_DESKTOP_FILE");
    if (!file ||
        environmentValue(environment, "GIO_LAUNCHED_DESKTOP_FILE_PID") != std::to_string(pid)) {
        return std::nullopt;
    }
    std::string id = std::filesystem::path(*file).filename();
    if (id.ends_with(".desktop")) {
        id.resize(id.size() - std::string_view(".desktop").size());
    }
    for (const char* known : LegacyAppDetector::kBundleIdentifiers) {
        if (id == known) {
            return id;
        }
    }
    return std::nullopt;
}

// The file name of the program the process runs: its executable, else its first argument.
std::string programName(const std::filesystem::path& process) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink(process / "exe", error);
    if (!error) {
        return executable.filename();
    }
    const std::string arguments = readWhole(process / "cmdline");
    return std::filesystem::path(arguments.substr(0, arguments.find('\0'))).filename();
}

}  // namespace

std::optional<LegacyAppDetector::RunningApp> LegacyAppDetector::findRunningLegacyApp(
    const Paths& paths) {
    if (!LegacyPlistReader(paths).hasLegacyInstallation()) {
        return std::nullopt;
    }
    const uid_t user = ::getuid();
    const pid_t self = ::getpid();
    const char* ownDisplay = std::getenv("DISPLAY");
    const std::string display = ownDisplay ? ownDisplay : "";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name.size() > 9) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stoi(name));
        // Another user's earlier application grabs that user's keys, not ours.
        if (pid == self || ProcessSupport::processOwner(pid) != user) {
            continue;
        }
        const std::string environment = readWhole(entry.path() / "environ");
        if (environmentValue(environment, "DISPLAY").value_or("") != display) {
            continue;
        }
        if (auto id = legacyDesktopEntry(environment, pid)) {
            return RunningApp{pid, *id};
        }
        if (std::string program = programName(entry.path()); isLegacyExecutable(program)) {
            return RunningApp{pid, program};
        }
    }
    return std::nullopt;
}

}  // namespace orvex
