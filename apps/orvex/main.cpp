// The orvex command-line program. Each subcommand lives in its own file and adds itself here.

#include <CLI/CLI.hpp>

#include "McpCommand.h"
#include "SimulateCommand.h"
#include "StopCommand.h"
#include "UrlCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Orvex command-line tools"};
    app.require_subcommand(1);
    orvex::cli::addMcpCommand(app);
    orvex::cli::addUrlCommand(app);
    orvex::cli::addSimulateCommand(app);
    orvex::cli::addStopCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A mistake on the command line is a usage error (status 2), as for other tools; help
        // and version requests still end with success.
        return app.exit(error) == 0 ? 0 : 2;
    }
    return 0;
}
