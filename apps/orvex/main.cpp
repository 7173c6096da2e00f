// The orvex command-line program. Each subcommand lives in its own file and adds itself here.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "AuthoringCommands.h"
#include "CheckCommand.h"
#include "DaemonClient.h"
#include "DaemonCommands.h"
#include "InitCommand.h"
#include "McpCommand.h"
#include "ServiceCommand.h"
#include "SimulateCommand.h"
#include "SkillCommand.h"
#include "StopCommand.h"
#include "TokenCommand.h"
#include "UrlCommand.h"

namespace {

// The parser's own message for a stray word does not say it was taken for a command.
bool namesUnknownCommand(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        return false;
    }
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(argv[1])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvex::cli;
    CLI::App app{"Orvex command-line tools"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("orvex ") + ORVEX_VERSION);
    app.footer("Run `orvex COMMAND --help` for a command's options and an example.");
    addStatusCommand(app);
    addRunCommand(app);
    addShortcutsCommand(app);
    addLogCommand(app);
    addReloadCommand(app);
    addCheckCommand(app);
    addInitCommand(app);
    addMcpCommand(app);
    addUrlCommand(app);
    addSimulateCommand(app);
    addStopCommand(app);
    addTokenCommand(app);
    addServiceCommand(app);
    addImportCommand(app);
    addExportCommand(app);
    addSkillCommand(app);
    addAuthoringCommands(app);
    if (namesUnknownCommand(app, argc, argv)) {
        std::cerr << "orvex: unknown command '" << argv[1] << "'; `orvex --help` lists them\n";
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A mistake on the command line is a usage error (status 2), as for other tools; help
        // and version requests still end with success.
        return app.exit(error) == 0 ? 0 : kExitUsage;
    }
    return 0;
}
