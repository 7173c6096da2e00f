/*
 * Sends one run request to the daemon, waits without a time limit, and turns the outcome into text
 * or JSON and an exit status. Parsing fills the option values first; the callback then reads them,
 * builds the request and ends the process.
 */
#include <iostream>

#include "DaemonClient.h"
#include "DaemonCommands.h"

namespace orvex::cli {

void addRunCommand(Command& app) {
    auto* command = app.addSubcommand(
        "run", "Run a shortcut in the running orvexd, wait for it and exit with its status");
    command->footer("Example: orvex run \"Open Mail\"   or   orvex run --id 12");
    auto dataHome = addDataHomeOption(*command);
    // Shared pointers keep the values alive for the callback, which runs after this function has
    // returned.
    auto name = std::make_shared<std::string>();
    auto id = std::make_shared<uint32_t>(0);
    auto json = std::make_shared<bool>(false);
    auto* byName = command->addOption("NAME", *name, "The shortcut's name, ignoring case");
    auto* byID = command->addOption("--id", *id, "The shortcut's identifier instead of its name");
    byName->excludes(byID);
    command->addFlag("--json", *json, "Print the outcome as JSON");
    command->callback([dataHome, name, id, json, byID] {
        nlohmann::json request = {{"request", "run"}};
        // Tests whether --id was given, not its value, so `--id 0` is still sent as an identifier.
        if (byID->count() > 0) {
            request["id"] = *id;
        } else if (!name->empty()) {
            request["name"] = *name;
        } else {
            fail("run", "name a shortcut, or give --id (`orvex shortcuts` lists them)", kExitUsage);
        }
        // A run takes as long as its steps do, alerts waiting for the user included.
        const nlohmann::json outcome = askDaemon("run", *dataHome, request, std::nullopt);
        // An outcome without "succeeded" counts as a failure, and the exit status follows this
        // value with --json too.
        const bool succeeded = outcome.value("succeeded", false);
        if (*json) {
            std::cout << outcome.dump(2) << "\n";
        } else if (succeeded) {
            std::cout << "Ran \"" << outcome.value("shortcut", "") << "\"\n";
            if (const std::string output = outcome.value("output", ""); !output.empty()) {
                std::cout << output << "\n";
            }
        } else {
            // Failures go to standard error, leaving standard output to results.
            std::cerr << "orvex run: \"" << outcome.value("shortcut", "") << "\" "
                      << (outcome.value("stopped", false) ? "was stopped" : "failed") << ": "
                      << outcome.value("error", "") << "\n";
        }
        std::exit(succeeded ? kExitDone : kExitFailed);
    });
}

}  // namespace orvex::cli
