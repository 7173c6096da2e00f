#include "ServiceCommand.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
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

// Runs `systemctl --user ARGUMENTS...` with this program's output streams; answers its status.
int systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"systemctl", "--user"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) {
        fail("service", "systemctl was not found: the service needs systemd's user manager");
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void mustSucceed(const std::vector<std::string>& arguments) {
    if (const int status = systemctl(arguments); status != 0) {
        std::string command = "systemctl --user";
        for (const std::string& word : arguments) {
            command += " " + word;
        }
        fail("service", "`" + command + "` failed with status " + std::to_string(status));
    }
}

void install(const std::string& daemonOption) {
    const fs::path unitFile = userUnitFile();
    if (const auto packaged = packagedUnitFile(); packaged && !fs::exists(unitFile)) {
        std::cout << "Using the unit the package installed: " << packaged->string() << "\n";
    } else {
        const fs::path daemon =
            daemonOption.empty() ? daemonBesideThisProgram() : fs::absolute(daemonOption);
        if (::access(daemon.c_str(), X_OK) != 0) {
            fail("service", daemon.string() + " is not an executable orvexd");
        }
        try {
            createDirectories(unitFile.parent_path());
            writeFileAtomically(unitFile, unitFor(daemon));
        } catch (const std::exception& error) {
            fail("service", std::string("cannot write the unit: ") + error.what());
        }
        std::cout << "Wrote " << unitFile.string() << " (starts " << daemon.string() << ")\n";
        mustSucceed({"daemon-reload"});
    }
    mustSucceed({"enable", "--now", kUnitName});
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
        mustSucceed({"daemon-reload"});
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
    const int active = systemctl({"--no-pager", "status", kUnitName});
    std::exit(active == 0 ? kExitDone : kExitFailed);
}

}  // namespace

void addServiceCommand(CLI::App& app) {
    auto* command = app.add_subcommand(
        "service", "Run orvexd as a systemd user service in your graphical session");
    command->footer(
        "Example: orvex service install   (then: orvex service status, orvex service uninstall)");
    command->require_subcommand(1);
    auto* installCommand = command->add_subcommand(
        "install", "Write the user unit for this orvexd, then enable and start it");
    auto daemon = std::make_shared<std::string>();
    installCommand->add_option("--orvexd", *daemon,
                               "The daemon to run (default: the orvexd beside this orvex)");
    installCommand->callback([daemon] { install(*daemon); });
    command->add_subcommand("uninstall", "Stop and disable the service and remove its unit")
        ->callback(uninstall);
    command->add_subcommand("status", "Say where the unit is and whether orvexd runs")
        ->callback(status);
}

}  // namespace orvex::cli
