#include <iostream>
#include <thread>

#include "DaemonClient.h"
#include "DaemonCommands.h"

namespace orvex::cli {
namespace {

// How often a follower asks for new entries.
constexpr std::chrono::milliseconds kFollowInterval{500};

// Prints the entries of a log answer and returns its newest sequence number.
uint64_t printEntries(const nlohmann::json& answer, bool json) {
    for (const auto& entry : answer.at("entries")) {
        if (json) {
            std::cout << entry.dump() << "\n";
        } else {
            std::cout << entry.value("date", "") << "  " << entry.value("name", "") << ": "
                      << entry.value("message", "")
                      << (entry.value("error", false) ? " (error)" : "") << "\n";
        }
    }
    std::cout.flush();
    return answer.value("last", uint64_t{0});
}

}  // namespace

void addLogCommand(Command& app) {
    auto* command = app.addSubcommand("log", "Show the running orvexd's activity log");
    command->footer("Example: orvex log -f -n 5");
    auto dataHome = addDataHomeOption(*command);
    auto follow = std::make_shared<bool>(false);
    auto count = std::make_shared<uint64_t>(20);
    auto json = std::make_shared<bool>(false);
    command->addFlag("-f,--follow", *follow, "Keep printing new entries as they come");
    command->addOption("-n,--lines", *count, "How many of the newest entries to print")
        ->defaultValue("20");
    command->addFlag("--json", *json, "One JSON object per entry");
    command->callback([dataHome, follow, count, json] {
        uint64_t last = printEntries(
            askDaemon("log", *dataHome, {{"request", "log"}, {"after", 0}, {"limit", *count}}),
            *json);
        while (*follow) {
            std::this_thread::sleep_for(kFollowInterval);
            last = printEntries(
                askDaemon("log", *dataHome, {{"request", "log"}, {"after", last}, {"limit", 1000}}),
                *json);
        }
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
