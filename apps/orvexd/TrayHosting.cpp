#include "TrayHosting.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/ChildEnvironment.h"
#include "base/Executor.h"
#include "base/ProcessSpawn.h"
#include "engine/OXEngine.h"
#include "engine/TrayController.h"
#include "platform/linux/dbus/BusConnection.h"
#include "platform/linux/dbus/StatusNotifierItem.h"

namespace orvex {

namespace {

// The orvex command beside this daemon when it is installed there, else the one on PATH.
std::string orvexCommand() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path() / "orvex";
        if (::access(beside.c_str(), X_OK) == 0) {
            return beside.string();
        }
    }
    return "orvex";
}

// The user's terminal ($TERMINAL, else the system's choice of terminal emulator) running
// `arguments`. Throws std::system_error when no terminal starts.
void openInTerminal(const std::vector<std::string>& arguments) {
    const char* chosen = std::getenv("TERMINAL");
    SpawnRequest request;
    request.arguments = {chosen && *chosen ? chosen : "x-terminal-emulator", "-e"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = ChildEnvironment::current();
    const pid_t pid = spawnInOwnGroup(request);
    // The terminal lives as long as the user keeps it open; its end is collected aside.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

TrayHosting::TrayHosting(RunLoop& loop, const std::shared_ptr<OXEngine>& engine,
                         const Platform& platform, std::string dataHome, Executor& worker,
                         const Logger& log) {
    if (platform.name() == "fake") {
        log.log("No tray on the simulated desktop");
        return;
    }
    std::shared_ptr<StatusNotifierItem> item;
    try {
        item = std::make_shared<StatusNotifierItem>(loop, "orvex");
    } catch (const BusConnectionError& error) {
        log.log(std::string("No tray: ") + error.what());
        return;
    }
    item->onNote = [log](const std::string& note) { log.log(note); };
    const auto inTerminal = [log, dataHome](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), orvexCommand());
        if (!dataHome.empty()) {
            arguments.insert(arguments.end(), {"--data-home", dataHome});
        }
        try {
            openInTerminal(arguments);
        } catch (const std::system_error& error) {
            log.log(std::string("No terminal opens (set TERMINAL to one that takes -e): ") +
                    error.what());
        }
    };
    TrayController::HostActions actions{
        .openLog =
            [inTerminal] {
                inTerminal({"log", "-f"});
            },
        .editShortcuts = [inTerminal] { inTerminal({"edit"}); },
        .notify =
            [&worker, notifier = platform.notifier, log](const NotificationRequest& request) {
                worker.post([notifier, request, log] {
                    try {
                        notifier->post(request);
                    } catch (const NotifierError& error) {
                        log.log(std::string("The failed run's notification: ") + error.what());
                    }
                });
            },
    };
    controller_ = TrayController::create(engine, item, platform.userDefaults, std::move(actions));
    item->start();
}

TrayHosting::~TrayHosting() = default;

}  // namespace orvex
