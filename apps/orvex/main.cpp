// The orvex command-line program. Each subcommand lives in its own file and adds itself here.

#include <iostream>
#include <string>

#include "AuthoringCommands.h"
#include "ChannelsCommand.h"
#include "CheckCommand.h"
#include "CommandLine.h"
#include "DaemonClient.h"
#include "DaemonCommands.h"
#include "HotkeyCommand.h"
#include "InitCommand.h"
#include "McpCommand.h"
#include "ServiceCommand.h"
#include "SimulateCommand.h"
#include "SkillCommand.h"
#include "StopCommand.h"
#include "TokenCommand.h"
#include "UrlCommand.h"

// The parser's own message for a stray word does not say it was taken for a command.
int main(int argc, char** argv) {
    using namespace orvex::cli;
    CommandLine app{"Orvex command-line tools"};
    app.requireSubcommand(1);
    app.setVersion(std::string("orvex ") + ORVEX_VERSION);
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
    addHotkeyCommand(app);
    addSimulateCommand(app);
    addStopCommand(app);
    addTokenCommand(app);
    addServiceCommand(app);
    addImportCommand(app);
    addExportCommand(app);
    addSkillCommand(app);
    addChannelsCommand(app);
    addAuthoringCommands(app);
    // The parser's own message for a stray word does not say it was taken for a command.
    if (argc >= 2 && argv[1][0] != '-' && !app.hasSubcommand(argv[1])) {
        std::cerr << "orvex: unknown command '" << argv[1] << "'; `orvex --help` lists them\n";
        return kExitUsage;
    }
    return app.run(argc, argv);
}
