#include "TokenCommand.h"

#include <array>
#include <iostream>

#include "DaemonClient.h"
#include "base/Paths.h"
#include "links/URLSchemeSecurity.h"
#include "platform/linux/SecretServiceStore.h"
#include "secrets/OrvexKeychain.h"

namespace orvex::cli {

void addTokenCommand(Command& app) {
    auto* command =
        app.addSubcommand("token", "Print or replace the run token that orvex:// links carry");
    command->footer("Example: orvex url \"orvex://run?name=Mail&token=$(orvex token show)\"");
    command->requireSubcommand(1);
    auto* show = command->addSubcommand("show", "Print the run token (made if there is none)");
    auto* rotate = command->addSubcommand(
        "rotate", "Replace the run token; links with the old one ask the user again");
    // The option is taken before the verb and after it, as each of the other commands takes it.
    const std::array dataHomes = {addDataHomeOption(*command), addDataHomeOption(*show),
                                  addDataHomeOption(*rotate)};
    const auto store = [dataHomes] {
        for (const auto& dataHome : dataHomes) {
            if (!dataHome->empty()) {
                useDataHome(*dataHome);
            }
        }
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
