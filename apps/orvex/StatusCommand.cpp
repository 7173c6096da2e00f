#include <iostream>

#include "DaemonClient.h"
#include "DaemonCommands.h"

namespace orvex::cli {

void addStatusCommand(CLI::App& app) {
    auto* command = app.add_subcommand("status", "Show what the running orvexd is doing");
    command->footer("Example: orvex status --data-home ~/.local/share");
    auto dataHome = addDataHomeOption(*command);
    auto json = std::make_shared<bool>(false);
    command->add_flag("--json", *json, "Print the daemon's answer as JSON");
    command->callback([dataHome, json] {
        const nlohmann::json status = askDaemon("status", *dataHome, {{"request", "status"}});
        if (*json) {
            std::cout << status.dump(2) << "\n";
            std::exit(kExitDone);
        }
        const auto& document = status.at("document");
        std::cout << "orvexd " << status.value("version", "") << " (pid " << status.value("pid", 0)
                  << "), up " << status.value("uptimeSeconds", 0) << " s\n"
                  << "Engine: " << status.value("engine", "") << "\n"
                  << "Platform: " << status.value("platform", "") << "\n"
                  << "Document: " << document.value("folder", "") << " ("
                  << document.value("shortcuts", 0) << " shortcuts, "
                  << document.value("launchers", 0) << " launchers, "
                  << document.value("actions", 0) << " actions, " << document.value("contexts", 0)
                  << " contexts, " << document.value("palettes", 0) << " palettes)\n"
                  << "Secrets: the " << status.value("secretStore", "") << " store\n";
        for (const auto& [role, path] : status.at("sockets").items()) {
            std::cout << "Socket (" << role << "): " << path.get<std::string>() << "\n";
        }
        std::exit(kExitDone);
    });
}

void addReloadCommand(CLI::App& app) {
    auto* command = app.add_subcommand("reload", "Make the running orvexd read its document again");
    command->footer("Example: orvex check ~/.local/share/Orvex2/DataStore.json && orvex reload");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        const nlohmann::json answer = askDaemon("reload", *dataHome, {{"request", "reload"}});
        const auto& document = answer.at("document");
        std::cout << "Reloaded: " << document.value("shortcuts", 0) << " shortcuts, "
                  << document.value("launchers", 0) << " launchers\n";
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
