#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// The environment that roots the product's binaries in `home`.
inline std::map<std::string, std::string> environmentFor(const TemporaryHome& home) {
    return {{"HOME", home.root().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()}};
}

// What one run of a command printed, each stream's lines joined with line feeds.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// `extraEnvironment` adds to environmentFor(home); `input` is what the command reads.
inline CommandResult runCommand(const std::string& executable, const TemporaryHome& home,
                                const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& extraEnvironment = {},
                                const std::string& input = "") {
    auto environment = environmentFor(home);
    environment.insert(extraEnvironment.begin(), extraEnvironment.end());
    PipedProcess command(executable, arguments, environment);
    if (!input.empty()) {
        command.writeToStdin(input);
    }
    command.closeStdin();
    CommandResult result;
    const auto drain = [](auto readLine) {
        std::string text;
        while (const auto line = readLine()) {
            text += (text.empty() ? "" : "\n") + *line;
        }
        return text;
    };
    result.out = drain([&] { return command.readStdoutLine(); });
    result.err = drain([&] { return command.readStderrLine(); });
    result.status = command.wait();
    return result;
}

}  // namespace orvex::testing
