#include "plugins/actions/ShellCommandPlugin.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "base/ChildEnvironment.h"
#include "base/ProcessSupport.h"
#include "base/Utf8.h"
#include "plugins/ActionChildProcess.h"
#include "plugins/ParameterReader.h"

namespace orvex {

namespace {

struct ShellCommandRequest {
    ChildProcessRun::Options options;
    double timeoutSeconds = 0;
};

// Shells whose single quotes keep every character as it is, newlines included, and where
// 'it'\''s' stands for it's.
bool quotesLikePosixShell(const std::string& interpreter) {
    static const std::string_view kShells[] = {"sh",   "bash", "dash", "zsh", "ksh",
                                               "mksh", "ash",  "yash", "fish"};
    const std::string name = std::filesystem::path(interpreter).filename().string();
    return std::find(std::begin(kShells), std::end(kShells), name) != std::end(kShells);
}

ShellCommandRequest readRequest(const Parameters& params, const ActionContext& context) {
    const ParameterReader reader(params);
    const std::string command = reader.requiredText(ShellCommandPlugin::commandParameter);
    const std::string interpreter =
        reader.text(ShellCommandPlugin::interpreterParameter).value_or(ProcessSupport::userShell());
    if (interpreter.empty()) {
        throw ParameterReader::error(ShellCommandPlugin::interpreterParameter, "is empty");
    }
    const std::string flag = reader.text(ShellCommandPlugin::scriptFlagParameter).value_or("-c");
    std::string input;
    if (auto given = reader.text(ShellCommandPlugin::inputParameter)) {
        input = std::move(*given);
    } else if (reader.flag(ShellCommandPlugin::inputFromPreviousResultParameter, true)) {
        input = context.previousResult;
    }
    const std::string directory =
        ProcessSupport::expandTilde(reader.text(ShellCommandPlugin::workingDirectoryParameter)
                                        .value_or(ProcessSupport::homeDirectory()));
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        throw ParameterReader::error(ShellCommandPlugin::workingDirectoryParameter,
                                     "names no folder: " + directory);
    }
    const double timeout = reader.number(ShellCommandPlugin::timeoutParameter,
                                         ShellCommandPlugin::kDefaultTimeoutSeconds, 0.001,
                                         ShellCommandPlugin::kMaxTimeoutSeconds);

    ShellCommandRequest request;
    request.timeoutSeconds = timeout;
    request.options.request.arguments = {interpreter};
    if (!flag.empty()) {
        request.options.request.arguments.push_back(flag);
    }
    request.options.request.arguments.push_back(command);
    request.options.request.environment = ChildEnvironment::current();
    request.options.request.directory = directory;
    request.options.input = std::move(input);
    request.options.timeout = durationFromSeconds(timeout);
    request.options.maxOutputBytes = ShellCommandPlugin::kMaxOutputBytes;
    return request;
}

// The last `limit` bytes of `text` that start a UTF-8 character, without the white space around.
std::string endOf(const std::string& text, size_t limit) {
    size_t start = text.size() > limit ? text.size() - limit : 0;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        ++start;
    }
    const auto first = text.find_first_not_of(" \t\r\n", start);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return sanitizedUtf8(std::string_view(text).substr(first, last - first + 1));
}

std::string formatSeconds(double seconds) {
    return fmt::format("{:g} {}", seconds, seconds == 1 ? "second" : "seconds");
}

}  // namespace

PluginResult ShellCommandPlugin::resultOf(const ChildProcessOutcome& outcome,
                                          double timeoutSeconds) {
    using End = ChildProcessOutcome::End;
    switch (outcome.end) {
        case End::cancelled:
            return PluginResult::stop();
        case End::timedOut:
            return PluginResult::failure("The command did not finish within " +
                                         formatSeconds(timeoutSeconds) + " and was ended");
        case End::outputTooLarge:
            return PluginResult::failure(fmt::format(
                "The command wrote more than {} bytes of output and was ended", kMaxOutputBytes));
        case End::exited:
            break;
    }
    if (outcome.exitCode != 0) {
        std::string message = "The command exited with status " + std::to_string(outcome.exitCode);
        if (const std::string quoted = endOf(outcome.errors, kQuotedErrorBytes); !quoted.empty()) {
            message += ": " + quoted;
        }
        return PluginResult::failure(std::move(message));
    }
    // Like command substitution in a shell, one final line break is not part of the value.
    std::string_view output = outcome.output;
    if (output.ends_with('\n')) {
        output.remove_suffix(1);
    }
    return PluginResult::success(sanitizedUtf8(output));
}

PlaceholderQuoting ShellCommandPlugin::placeholderQuoting(std::string_view parameter,
                                                          const Parameters& params) const {
    if (parameter == interpreterParameter || parameter == scriptFlagParameter) {
        return PlaceholderQuoting::refused;
    }
    if (parameter != commandParameter) {
        return PlaceholderQuoting::none;
    }
    try {
        const auto interpreter = ParameterReader(params).text(interpreterParameter);
        return quotesLikePosixShell(interpreter.value_or(ProcessSupport::userShell()))
                   ? PlaceholderQuoting::shellWord
                   : PlaceholderQuoting::refused;
    } catch (const std::exception&) {
        // An interpreter of the wrong type fails the step on its own when it starts.
        return PlaceholderQuoting::refused;
    }
}

void ShellCommandPlugin::start(const Parameters& params, const ActionContext& context,
                               ActionCompletion completion) {
    ShellCommandRequest request;
    try {
        request = readRequest(params, context);
    } catch (const ParameterError& error) {
        completion(PluginResult::failure(error.what()));
        return;
    }
    if (context.stop->stopRequested()) {
        completion(PluginResult::stop());
        return;
    }
    const std::string program = request.options.request.arguments.front();
    const double timeoutSeconds = request.timeoutSeconds;
    runChildForAction(
        context, std::move(request.options),
        [timeoutSeconds](const ChildProcessOutcome& outcome) {
            return resultOf(outcome, timeoutSeconds);
        },
        "The interpreter \"" + program + "\"", std::move(completion));
}

}  // namespace orvex
