#include "StopCommand.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DaemonClient.h"
#include "control/ControlRequestHandler.h"
#include "control/ControlSocketClient.h"
#include "control/ControlSocketServer.h"

namespace orvex::cli {

void addStopCommand(Command& app) {
    auto* command = app.addSubcommand("stop", "Stop the shortcuts the running orvexd is running");
    command->footer("Example: orvex stop \"Morning routine\"");
    auto dataHome = addDataHomeOption(*command);
    auto name = std::make_shared<std::string>();
    command->addOption("NAME", *name, "Stop only the runs of the shortcut with this name");
    command->callback([name, dataHome] {
        // A request is one line: a name that would end it early is refused, not cut.
        if (name->find_first_of("\r\n") != std::string::npos) {
            std::cerr << "orvex stop: a shortcut name has no line breaks\n";
            std::exit(EXIT_FAILURE);
        }
        const auto path = controlSocketFor(*dataHome);
        const std::optional<std::string> shortcut =
            name->empty() ? std::nullopt : std::optional(*name);
        try {
            const std::string answer =
                ControlSocketClient::request(path, ControlRequestHandler::stopRequest(shortcut));
            if (answer == ControlRequestHandler::kOk) {
                std::cout << answer << "\n";
                std::exit(EXIT_SUCCESS);
            }
            constexpr std::string_view errorPrefix = "error: ";
            std::cerr << "orvex stop: "
                      << (answer.starts_with(errorPrefix) ? answer.substr(errorPrefix.size())
                                                          : answer)
                      << "\n";
        } catch (const ControlSocketError& error) {
            std::cerr << "orvex stop: " << error.what() << "\n";
        }
        std::exit(EXIT_FAILURE);
    });
}

}  // namespace orvex::cli
