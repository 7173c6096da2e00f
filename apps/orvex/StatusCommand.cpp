#include <algorithm>
#include <iostream>
#include <string>

#include "DaemonClient.h"
#include "DaemonCommands.h"

namespace orvex::cli {

namespace {

// "1 context", "2 contexts": the count of one kind in the daemon's document summary, whose
// members are named by the plural.
std::string counted(const nlohmann::json& document, const std::string& noun) {
    const int count = document.value(noun + "s", 0);
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The desktop services as a table: the service, its mechanism and whether it works; under a
// service that does not, why and what the user can do.
void printServices(const nlohmann::json& services) {
    size_t serviceWidth = 0;
    size_t mechanismWidth = 0;
    for (const auto& entry : services) {
        serviceWidth = std::max(serviceWidth, entry.value("service", "").size());
        mechanismWidth = std::max(mechanismWidth, entry.value("mechanism", "").size());
    }
    const auto padded = [](const std::string& text, size_t width) {
        return text + std::string(width - std::min(width, text.size()), ' ');
    };
    const std::string indent(4 + serviceWidth + 2, ' ');
    std::cout << "Desktop services:\n";
    for (const auto& entry : services) {
        std::cout << "  " << padded(entry.value("service", ""), serviceWidth) << "  "
                  << padded(entry.value("mechanism", ""), mechanismWidth) << "  "
                  << entry.value("state", "") << "\n";
        if (entry.contains("reason")) {
            std::cout << indent << entry.value("reason", "") << "\n";
        }
        if (entry.contains("remedy")) {
            std::cout << indent << "To fix: " << entry.value("remedy", "") << "\n";
        }
    }
}

// "active", or "off: why".
std::string hotkeysLine(const nlohmann::json& status) {
    const nlohmann::json hotkeys = status.value("hotkeys", nlohmann::json::object());
    if (hotkeys.value("active", false)) {
        return "active";
    }
    return "off: " + hotkeys.value("reason", std::string("the daemon did not say why"));
}

}  // namespace

void addStatusCommand(Command& app) {
    auto* command = app.addSubcommand("status", "Show what the running orvexd is doing");
    command->footer("Example: orvex status --data-home ~/.local/share");
    auto dataHome = addDataHomeOption(*command);
    auto json = std::make_shared<bool>(false);
    command->addFlag("--json", *json, "Print the daemon's answer as JSON");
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
                  << "Hotkeys: " << hotkeysLine(status) << "\n"
                  << "Platform: " << status.value("platform", "") << "\n"
                  << "Document: " << document.value("folder", "") << " ("
                  << counted(document, "shortcut") << ", " << counted(document, "launcher") << ", "
                  << counted(document, "action") << ", " << counted(document, "context") << ", "
                  << counted(document, "palette") << ")\n"
                  << "Secrets: the " << status.value("secretStore", "") << " store\n";
        for (const auto& [role, path] : status.at("sockets").items()) {
            std::cout << "Socket (" << role << "): " << path.get<std::string>() << "\n";
        }
        if (const std::string session = status.value("session", ""); !session.empty()) {
            std::cout << "Session: " << session << "\n";
        }
        printServices(status.value("services", nlohmann::json::array()));
        std::exit(kExitDone);
    });
}

namespace {

// What reading the channel settings again did; the document's line comes first.
void printChannelReload(const nlohmann::json& channels) {
    for (const auto& problem : channels.value("problems", nlohmann::json::array())) {
        std::cerr << "Channel settings: " << problem.get<std::string>()
                  << (channels.value("unreadable", false) ? "; the channels keep their settings"
                                                          : "")
                  << "\n";
    }
    for (const auto& adapter : channels.value("restarted", nlohmann::json::array())) {
        std::cout << "Restarted the " << adapter.get<std::string>() << " channel\n";
    }
}

}  // namespace

void addReloadCommand(Command& app) {
    auto* command = app.addSubcommand("reload", "Make the running orvexd read its document again");
    command->footer("Example: orvex check ~/.local/share/Orvex2/DataStore.json && orvex reload");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        // A document that does not decode comes back as the daemon's refusal, which says so.
        const nlohmann::json answer = askDaemon("reload", *dataHome, {{"request", "reload"}});
        const auto& document = answer.at("document");
        const std::string counts = std::to_string(document.value("shortcuts", 0)) + " shortcuts, " +
                                   std::to_string(document.value("launchers", 0)) + " launchers";
        const std::string reload = answer.value("reload", "adopted");
        if (reload == "nothingStored") {
            std::cout << "Nothing to read: there is no document in " << document.value("folder", "")
                      << "; orvexd keeps the one it has (" << counts << ")\n";
        } else if (reload == "keptUnsavedEdits") {
            std::cout << "Kept the daemon's unsaved edits (" << counts
                      << "); the stored version is kept as a conflict copy (`orvex log` says "
                         "where)\n";
        } else {
            std::cout << "Reloaded: " << counts << "\n";
        }
        printChannelReload(answer.value("channels", nlohmann::json::object()));
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
