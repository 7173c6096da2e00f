// The orvex command-line program. Each subcommand lives in its own file and adds itself here.

#include <CLI/CLI.hpp>

#include "McpCommand.h"
#include "UrlCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Orvex command-line tools"};
    app.require_subcommand(1);
    orvex::cli::addMcpCommand(app);
    orvex::cli::addUrlCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
