#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/ChildProcessRun.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Runs a command with the user's shell or another interpreter and gives its standard output as
// the step's result. The process runs in its own group, watched by the main loop, so no thread
// waits for it; its time limit and a stop of the run end the whole group. The environment it
// gets is this process's without the access tokens and other secrets of Orvex, since a command
// can print whatever it is given. Stateless; safe from any thread.
class ShellCommandPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::shellCommand;
    static constexpr std::string_view commandParameter = "command";
    static constexpr std::string_view interpreterParameter = "interpreter";
    static constexpr std::string_view scriptFlagParameter = "scriptFlag";
    static constexpr std::string_view inputParameter = "input";
    static constexpr std::string_view inputFromPreviousResultParameter = "inputFromPreviousResult";
    static constexpr std::string_view workingDirectoryParameter = "workingDirectory";
    static constexpr std::string_view timeoutParameter = "timeout";

    static constexpr double kDefaultTimeoutSeconds = 60;
    static constexpr double kMaxTimeoutSeconds = 86400;
    // Standard output and standard error together; a command that writes more is ended and the
    // step fails, rather than passing a cut-off text on to the next step as if it were whole.
    static constexpr size_t kMaxOutputBytes = 1 << 20;
    // How much of the end of standard error a failure quotes.
    static constexpr size_t kQuotedErrorBytes = 400;

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
    // Placeholders in the command go in as quoted words when a POSIX-style shell runs it, and are
    // refused for other interpreters and in the interpreter and its flag.
    PlaceholderQuoting placeholderQuoting(std::string_view parameter,
                                          const Parameters& params) const override;

    // The step's result for a command that has ended; `timeoutSeconds` is named in the text of
    // a time-out.
    static PluginResult resultOf(const ChildProcessOutcome& outcome, double timeoutSeconds);
};

}  // namespace orvex
