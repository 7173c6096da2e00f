#include "UrlCommand.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "DaemonClient.h"
#include "engine/ControlRequestHandler.h"
#include "engine/ControlSocketClient.h"
#include "engine/ControlSocketServer.h"

namespace orvex::cli {

void addUrlCommand(CLI::App& app) {
    auto* command = app.add_subcommand("url", "Hand an orvex:// link to the running orvexd");
    command->footer("Example: orvex url 'orvex://run?name=Mail&token='$(orvex token show)");
    auto dataHome = addDataHomeOption(*command);
    auto url = std::make_shared<std::string>();
    command->add_option("URL", *url, "The link, for example orvex://run?name=Mail")->required();
    command->callback([url, dataHome] {
        // The daemon takes one line per request: a link with a line break in it would be cut
        // short there, and the rest silently dropped.
        if (url->find_first_of("\r\n") != std::string::npos) {
            std::cerr << "orvex url: the link must not contain line breaks\n";
            std::exit(EXIT_FAILURE);
        }
        const auto path = controlSocketFor(*dataHome);
        try {
            const std::string answer =
                ControlSocketClient::request(path, ControlRequestHandler::urlRequest(*url));
            if (answer == ControlRequestHandler::kOk) {
                std::cout << answer << "\n";
                std::exit(EXIT_SUCCESS);
            }
            std::cerr << "orvex url: " << answer << "\n";
        } catch (const ControlSocketError& error) {
            std::cerr << "orvex url: " << error.what() << "\n";
        }
        std::exit(EXIT_FAILURE);
    });
}

}  // namespace orvex::cli
