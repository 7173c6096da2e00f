#include "TokenCommand.h"

#include <iostream>

#include "DaemonClient.h"
#include "base/Paths.h"
#include "engine/URLSchemeSecurity.h"
#include "platform/linux/SecretServiceStore.h"
#include "plugins/OrvexKeychain.h"

namespace orvex::cli {

void addTokenCommand(CLI::App& app) {
    auto* command =
        app.add_subcommand("token", "Print or replace the run token that orvex:// links carry");
    command->footer("Example: orvex url \"orvex://run?name=Mail&token=$(orvex token show)\"");
    command->require_subcommand(1);
    auto dataHome = addDataHomeOption(*command);
    auto* show = command->add_subcommand("show", "Print the run token (made if there is none)");
    auto* rotate = command->add_subcommand(
        "rotate", "Replace the run token; links with the old one ask the user again");
    const auto store = [dataHome] {
        useDataHome(*dataHome);
        return makeSecretStore(Paths::fromEnvironment());
    };
    show->callback([store] {
        try {
            std::cout << URLSchemeSecurity::runToken(*store()) << "\n";
        } catch (const std::exception& error) {
            fail("token", error.what());
        }
        std::exit(kExitDone);
    });
    rotate->callback([store] {
        try {
            const std::string token = URLSchemeSecurity::makeRunToken();
            OrvexKeychain::save(*store(), OrvexKeychain::Account::urlSchemeRunToken, token);
            std::cout << token << "\n";
        } catch (const std::exception& error) {
            fail("token", error.what());
        }
        std::exit(kExitDone);
    });
}

}  // namespace orvex::cli
