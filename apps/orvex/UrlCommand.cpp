#include "UrlCommand.h"

#include <iostream>
#include <memory>
#include <string>

#include "DaemonClient.h"

namespace orvex::cli {

void addUrlCommand(Command& app) {
    auto* command =
        app.addSubcommand("url", "Hand an orvex:// link to the running orvexd and say what it did");
    command->footer(
        "Example: orvex url 'orvex://run?name=Mail&token='$(orvex token show)\n"
        "Prints what the link did (ran \"Mail\", waiting for confirmation to ...); exits 1 when "
        "it did nothing (no such shortcut, not an orvex link, blocked).");
    auto dataHome = addDataHomeOption(*command);
    auto url = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    command->addOption("URL", *url, "The link, for example orvex://run?name=Mail")->required();
    command->addFlag("--json", *json, "Print the outcome as JSON");
    command->callback([url, dataHome, json] {
        // No link holds a line break; one here is a pasting mistake, better named than passed.
        if (url->find_first_of("\r\n") != std::string::npos) {
            fail("url", "the link must not contain line breaks");
        }
        const nlohmann::json answer =
            askDaemon("url", *dataHome, {{"request", "url"}, {"url", *url}});
        const bool acted = answer.value("acted", false);
        const std::string outcome = answer.value("outcome", std::string());
        if (*json) {
            std::cout << answer.dump(2) << "\n";
        } else if (acted) {
            std::cout << outcome << "\n";
        } else {
            std::cerr << "orvex url: " << outcome << "\n";
        }
        std::exit(acted ? kExitDone : kExitFailed);
    });
}

}  // namespace orvex::cli
