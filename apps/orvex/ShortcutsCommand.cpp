/*
 * Asks the daemon for its shortcuts and prints the answer as indented JSON or as one line per
 * shortcut with its launchers indented beneath. Both forms end the process with kExitDone, an
 * empty list included.
 */
#include <iostream>

#include "DaemonClient.h"
#include "DaemonCommands.h"

namespace orvex::cli {

void addShortcutsCommand(Command& app) {
    auto* command =
        app.addSubcommand("shortcuts", "List the running orvexd's shortcuts and launchers");
    command->footer("Example: orvex shortcuts --json | jq '.shortcuts[].name'");
    auto dataHome = addDataHomeOption(*command);
    auto json = std::make_shared<bool>(false);
    command->addFlag("--json", *json, "Print the list as JSON");
    command->callback([dataHome, json] {
        const nlohmann::json answer = askDaemon("shortcuts", *dataHome, {{"request", "shortcuts"}});
        if (*json) {
            std::cout << answer.dump(2) << "\n";
            std::exit(kExitDone);
        }
        // at() throws if the list is absent, whereas the value() calls below fall back to a
        // default.
        if (answer.at("shortcuts").empty()) {
            std::cout << "No shortcuts yet: add them to the document and run `orvex reload`\n";
        }
        for (const auto& shortcut : answer.at("shortcuts")) {
            // Only an explicit false marks a shortcut, as in `12  Open Mail (inactive)`; without
            // "active" it prints as active.
            std::cout << shortcut.value("id", 0) << "  " << shortcut.value("name", "")
                      << (shortcut.value("active", true) ? "" : " (inactive)") << "\n";
            for (const auto& launcher : shortcut.at("launchers")) {
                std::cout << "    launcher " << launcher.value("id", 0) << ": ";
                // A missing launcher has just its identifier printed, and the loop moves on before
                // kind and name.
                if (launcher.value("missing", false)) {
                    std::cout << "missing from the document\n";
                    continue;
                }
                std::cout << launcher.value("kind", "") << " \"" << launcher.value("name", "")
                          << "\"" << (launcher.value("enabled", true) ? "" : " (disabled)") << "\n";
            }
        }
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
