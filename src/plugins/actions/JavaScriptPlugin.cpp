#include "plugins/actions/JavaScriptPlugin.h"

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/ChildProcessRun.h"
#include "plugins/ActionChildProcess.h"
#include "plugins/ParameterReader.h"

namespace orvex {

namespace {

// The helper beside the running program (as installed), else in its own folder of the build
// tree beside the program's, else whichever PATH finds.
std::string defaultRunner() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const auto& candidate :
             {self.parent_path() / "orvex-javascript",
              self.parent_path().parent_path() / "orvex-javascript" / "orvex-javascript"}) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
    }
    return "orvex-javascript";
}

PluginResult resultOf(const ChildProcessOutcome& outcome, double timeoutSeconds) {
    using End = ChildProcessOutcome::End;
    switch (outcome.end) {
        case End::cancelled:
            return PluginResult::stop();
        case End::timedOut:
            return PluginResult::failure(fmt::format("The script did not finish within {:g} {}",
                                                     timeoutSeconds,
                                                     timeoutSeconds == 1 ? "second" : "seconds"));
        case End::outputTooLarge:
            return PluginResult::failure("The script's value is larger than 16 MiB");
        case End::exited:
            break;
    }
    const auto answer = nlohmann::json::parse(outcome.output, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || !answer.contains("ok")) {
        return PluginResult::failure("The script's engine ended without an answer (status " +
                                     std::to_string(outcome.exitCode) + ")");
    }
    if (answer.value("ok", false)) {
        return PluginResult::success(answer.value("value", std::string()));
    }
    return PluginResult::failure("The script failed: " + answer.value("error", std::string()));
}

}  // namespace

JavaScriptPlugin::JavaScriptPlugin(const ActionPluginHost& host)
    : JavaScriptPlugin(host.javaScriptRunner) {}

JavaScriptPlugin::JavaScriptPlugin(std::string runner)
    : runner_(runner.empty() ? defaultRunner() : std::move(runner)) {}

void JavaScriptPlugin::start(const Parameters& params, const ActionContext& context,
                             ActionCompletion completion) {
    ChildProcessRun::Options options;
    double timeoutSeconds = 0;
    try {
        const ParameterReader reader(params);
        const std::string script = reader.requiredText(scriptParameter);
        const std::string input = reader.text(inputParameter).value_or(context.previousResult);
        timeoutSeconds = reader.number(timeoutParameter, kDefaultTimeoutSeconds, 0.001, 3600);
        const int64_t memoryLimit =
            reader.integer(memoryLimitParameter, kDefaultMemoryLimitMB, 1, 4096);
        options.input =
            nlohmann::json{{"script", script}, {"input", input}, {"memoryLimit", memoryLimit << 20}}
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const ParameterError& error) {
        completion(PluginResult::failure(error.what()));
        return;
    }
    if (context.stop->stopRequested()) {
        completion(PluginResult::stop());
        return;
    }
    // The helper needs nothing of this process's environment, its secrets least of all.
    options.request.arguments = {runner_};
    options.request.directory = "/";
    options.timeout = durationFromSeconds(timeoutSeconds);
    options.maxOutputBytes = (16 << 20) + 1024;
    runChildForAction(
        context, std::move(options),
        [timeoutSeconds](const ChildProcessOutcome& outcome) {
            return resultOf(outcome, timeoutSeconds);
        },
        "The script engine \"" + runner_ + "\"", std::move(completion));
}

}  // namespace orvex
