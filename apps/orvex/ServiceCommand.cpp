#include "ServiceCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DaemonClient.h"
#include "ServiceUnitTemplate.h"
#include "base/AtomicFile.h"
#include "base/Paths.h"

extern char** environ;

namespace orvex::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnitName = "orvexd.service";

// Where the package puts the unit; a unit there is enabled as it is, never copied.
const fs::path kPackagedUnits[] = {"/usr/lib/systemd/user", "/lib/systemd/user"};

fs::path userUnitFile() {
    return Paths::fromEnvironment().roots().configHome / "systemd" / "user" / kUnitName;
}

std::optional<fs::path> packagedUnitFile() {
    for (const fs::path& folder : kPackagedUnits) {
        if (std::error_code error; fs::exists(folder / kUnitName, error)) {
            return folder / kUnitName;
        }
    }
    return std::nullopt;
}

// The orvexd that belongs with this orvex: beside it once installed, or in the build tree's
// folder for the daemon while developing.
fs::path daemonBesideThisProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const fs::path& candidate : {self.parent_path() / "orvexd",
                                          self.parent_path().parent_path() / "orvexd" / "orvexd"}) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
    }
    fail("service", "cannot find orvexd beside this orvex; give its path with --orvexd PATH");
}

std::string unitFor(const fs::path& daemon) {
    std::string unit = kServiceUnitTemplate;
    const std::string placeholder = "@ORVEXD_PATH@";
    if (const auto at = unit.find(placeholder); at != std::string::npos) {
        unit.replace(at, placeholder.size(), daemon.string());
    }
    return unit;
}

// What `systemctl --user` did: its exit status, or nothing when it could not be started, and
// what it wrote on standard error when that was kept.
struct SystemctlOutcome {
    std::optional<int> status;
    std::string errors;

    bool succeeded() const { return status == 0; }
};

// Runs `systemctl --user ARGUMENTS...` with this program's standard output. Its standard error
// goes to this program's too, or with `keepErrors` is kept in the outcome, so that a failure can
// be explained in its own words.
SystemctlOutcome systemctl(const std::vector<std::string>& arguments, bool keepErrors = false) {
    std::vector<std::string> words{"systemctl", "--user"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int errors[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (keepErrors && ::pipe2(errors, O_CLOEXEC) == 0) {
        ::posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    }
    pid_t child = 0;
    const int spawned =
        ::posix_spawnp(&child, "systemctl", &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    SystemctlOutcome outcome;
    if (errors[1] >= 0) {
        ::close(errors[1]);
        char buffer[4096];
        for (ssize_t count; (count = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                break;
            }
            outcome.errors.append(buffer, static_cast<size_t>(count));
        }
        ::close(errors[0]);
    }
    if (spawned != 0) {
        return outcome;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// Why a step failed, in words that say what to do: systemctl's own last line, and, when it could
// not reach a user manager at all, what that means here.
std::string failureOf(const std::vector<std::string>& arguments, const SystemctlOutcome& outcome) {
    if (!outcome.status) {
        return "systemctl was not found: the service needs systemd's user manager; without one, "
               "start orvexd from your desktop session's autostart instead";
    }
    std::string command = "systemctl --user";
    for (const std::string& word : arguments) {
        command += " " + word;
    }
    std::string message = "`" + command + "` failed with status " + std::to_string(*outcome.status);
    std::string reason = outcome.errors;
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) {
        reason.pop_back();
    }
    if (const auto lastLine = reason.rfind('\n'); lastLine != std::string::npos) {
        reason.erase(0, lastLine + 1);
    }
    if (!reason.empty()) {
        message += " (" + reason + ")";
    }
    if (reason.find("connect to") != std::string::npos && reason.find("bus") != std::string::npos) {
        message +=
            ": no systemd user manager runs for this login, so orvexd cannot run as a user "
            "service here; start orvexd from your desktop session's autostart instead";
    }
    return message;
}

// Runs the steps in order, passing on what systemctl says; at the first that fails, calls
// `undo` and exits with the reason (systemctl's words among it), followed by what `undo` says
// it did.
void runSteps(const std::vector<std::vector<std::string>>& steps,
              const std::function<std::string()>& undo = {}) {
    for (const auto& arguments : steps) {
        const SystemctlOutcome outcome = systemctl(arguments, true);
        if (!outcome.succeeded()) {
            const std::string undone = undo ? undo() : "";
            fail("service", failureOf(arguments, outcome) + undone);
        }
        std::cerr << outcome.errors;
    }
}

void install(const std::string& daemonOption) {
    const fs::path unitFile = userUnitFile();
    if (const auto packaged = packagedUnitFile(); packaged && !fs::exists(unitFile)) {
        std::cout << "Using the unit the package installed: " << packaged->string() << "\n";
        runSteps({{"enable", "--now", kUnitName}});
    } else {
        const fs::path daemon =
            daemonOption.empty() ? daemonBesideThisProgram() : fs::absolute(daemonOption);
        if (::access(daemon.c_str(), X_OK) != 0) {
            fail("service", daemon.string() + " is not an executable orvexd");
        }
        // A unit that cannot be started is not left behind: the one there before comes back.
        std::optional<std::string> previous;
        try {
            if (fs::exists(unitFile)) {
                previous = readFile(unitFile);
            }
            createDirectories(unitFile.parent_path());
            writeFileAtomically(unitFile, unitFor(daemon));
        } catch (const std::exception& error) {
            fail("service", std::string("cannot write the unit: ") + error.what());
        }
        const auto restore = [&unitFile, &previous]() -> std::string {
            std::error_code error;
            try {
                if (previous) {
                    writeFileAtomically(unitFile, *previous);
                    return "";
                }
                if (fs::remove(unitFile, error)) {
                    return "; " + unitFile.string() + " was removed again";
                }
            } catch (const std::exception&) {
            }
            return "; " + unitFile.string() + " is left behind";
        };
        std::cout << "Wrote " << unitFile.string() << " (starts " << daemon.string() << ")\n";
        runSteps({{"daemon-reload"}, {"enable", "--now", kUnitName}}, restore);
    }
    std::cout << "orvexd runs as a user service and starts with your graphical session; "
                 "`orvex service status` shows it, `journalctl --user -u orvexd` its log.\n";
    std::exit(kExitDone);
}

void uninstall() {
    // Stopping a unit that is not loaded fails; what matters is that it no longer runs.
    systemctl({"disable", "--now", kUnitName});
    const fs::path unitFile = userUnitFile();
    std::error_code error;
    if (fs::remove(unitFile, error)) {
        std::cout << "Removed " << unitFile.string() << "\n";
        runSteps({{"daemon-reload"}});
    } else if (error) {
        fail("service", "cannot remove " + unitFile.string() + ": " + error.message());
    } else if (const auto packaged = packagedUnitFile()) {
        std::cout << "Disabled the unit the package installed (" << packaged->string()
                  << "); removing the package removes it\n";
    }
    std::cout << "orvexd no longer runs as a user service.\n";
    std::exit(kExitDone);
}

void status() {
    const fs::path unitFile = userUnitFile();
    if (fs::exists(unitFile)) {
        std::cout << "Unit: " << unitFile.string() << "\n";
    } else if (const auto packaged = packagedUnitFile()) {
        std::cout << "Unit: " << packaged->string() << " (from the package)\n";
    } else {
        std::cout << "Not installed: `orvex service install` sets orvexd up as a user service.\n";
        std::exit(kExitFailed);
    }
    std::cout.flush();
    const std::vector<std::string> arguments = {"--no-pager", "status", kUnitName};
    const SystemctlOutcome outcome = systemctl(arguments);
    if (!outcome.status) {
        fail("service", failureOf(arguments, outcome));
    }
    std::exit(outcome.succeeded() ? kExitDone : kExitFailed);
}

}  // namespace

void addServiceCommand(Command& app) {
    auto* command = app.addSubcommand(
        "service", "Run orvexd as a systemd user service in your graphical session");
    command->footer(
        "Example: orvex service install   (then: orvex service status, orvex service uninstall)");
    command->requireSubcommand(1);
    auto* installCommand = command->addSubcommand(
        "install", "Write the user unit for this orvexd, then enable and start it");
    auto daemon = std::make_shared<std::string>();
    installCommand->addOption("--orvexd", *daemon,
                              "The daemon to run (default: the orvexd beside this orvex)");
    installCommand->callback([daemon] { install(*daemon); });
    command->addSubcommand("uninstall", "Stop and disable the service and remove its unit")
        ->callback(uninstall);
    command->addSubcommand("status", "Say where the unit is and whether orvexd runs")
        ->callback(status);
}

}  // namespace orvex::cli
