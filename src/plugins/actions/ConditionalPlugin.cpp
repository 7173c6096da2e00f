/*
 * Answers one yes-or-no question and turns the answer into a plug-in result. start() gathers what
 * a test may need from the context, and evaluate() picks the test by subject, applies the negation
 * and chooses between a condition and a stop. The helpers read their own parameters, so a
 * parameter that the chosen test does not use is not checked. Parameter and text errors become
 * failures, not a false answer.
 */
#include "plugins/actions/ConditionalPlugin.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>

#include "base/ProcessSupport.h"
#include "base/RunLoop.h"
#include "base/TextTransforms.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "plugins/ParameterReader.h"

namespace orvex {

namespace {

using Plugin = ConditionalPlugin;

// Shared by the previous result and the clipboard. "isEmpty" returns before the value is read, so
// it needs none. For the other tests a missing value counts as empty text, which every subject
// contains, begins with and ends with.
bool testText(const ParameterReader& reader, const std::string& subject) {
    const std::string test = reader.choice(
        Plugin::testParameter,
        {"equals", "contains", "beginsWith", "endsWith", "matches", "isEmpty"}, "equals");
    if (test == "isEmpty") {
        return subject.empty();
    }
    const std::string value = reader.text(Plugin::valueParameter).value_or("");
    const bool caseSensitive = reader.flag(Plugin::caseSensitiveParameter, true);
    if (test == "matches") {
        return TextTransforms::matches(subject, value, caseSensitive);
    }
    // Both sides are folded or neither is: with caseSensitive false, "Done" equals "DONE". The
    // pattern test above gets the unfolded texts and the flag instead.
    const std::string text = caseSensitive ? subject : TextTransforms::foldCase(subject);
    const std::string wanted = caseSensitive ? value : TextTransforms::foldCase(value);
    if (test == "equals") {
        return text == wanted;
    }
    if (test == "contains") {
        return text.find(wanted) != std::string::npos;
    }
    if (test == "beginsWith") {
        return text.starts_with(wanted);
    }
    return text.ends_with(wanted);
}

// Seconds since midnight of "HH:mm" or "HH:mm:ss".
int secondsOfDay(const ParameterReader& reader, std::string_view key) {
    const std::string text = reader.requiredText(key);
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    char end = 0;
    // The trailing %c catches text after the seconds: "12:30:45x" fills four fields and is
    // refused. The length check refuses what the scan lets through, such as "9:30" or "12:30x",
    // which both fill two fields.
    const int fields = std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &hours, &minutes, &seconds, &end);
    const bool shaped = (fields == 2 && text.size() == 5) || (fields == 3 && text.size() == 8);
    // The checks below zero are needed because %2d accepts a sign: "-1:30" has two fields and five
    // characters, yet gives hours of -1.
    if (!shaped || hours > 23 || minutes > 59 || seconds > 59 || hours < 0 || minutes < 0 ||
        seconds < 0) {
        throw ParameterReader::error(key, "must be a time of day as HH:mm or HH:mm:ss");
    }
    return hours * 3600 + minutes * 60 + seconds;
}

bool testTime(const ParameterReader& reader, WallTime now) {
    const std::string test =
        reader.choice(Plugin::testParameter, {"after", "before", "between"}, "after");
    const std::time_t clock = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&clock, &local);
    // Local time in the same unit as secondsOfDay(): 22:15:30 becomes 22 * 3600 + 15 * 60 + 30 =
    // 80130.
    const int current = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const int time = secondsOfDay(reader, Plugin::timeParameter);
    if (test == "after") {
        return current >= time;
    }
    if (test == "before") {
        return current < time;
    }
    // The start belongs to the span and the end does not. From "22:00" (79200) to "06:00" (21600),
    // 23:00 passes as at or after the start and 05:00 as before the end, while 06:00 itself fails.
    const int end = secondsOfDay(reader, Plugin::endTimeParameter);
    // A span whose end comes before its start runs over midnight ("22:00" to "06:00").
    return time <= end ? (current >= time && current < end) : (current >= time || current < end);
}

bool testFrontApplication(const ParameterReader& reader, Workspace* workspace) {
    const std::string wanted =
        TextTransforms::foldCase(reader.requiredText(Plugin::valueParameter));
    if (workspace == nullptr) {
        throw TextTransformError("The front application cannot be known on this system");
    }
    const auto front = workspace->frontmostApplication();
    // No front application is a plain false, which "negate" can turn into true; a missing
    // workspace is an error, which it cannot.
    if (!front) {
        return false;
    }
    // The name, the identifier and the path are each compared whole, ignoring case, so part of a
    // name is not enough. Those that are unset are skipped.
    for (const auto* name : {&front->name, &front->bundleIdentifier, &front->path}) {
        if (*name && TextTransforms::foldCase(**name) == wanted) {
            return true;
        }
    }
    return false;
}

bool testFile(const ParameterReader& reader) {
    const std::string path =
        ProcessSupport::expandTilde(reader.requiredText(Plugin::pathParameter));
    // Checked after the tilde is expanded. A relative path would depend on the folder the program
    // happens to run in.
    if (path.empty() || path.front() != '/') {
        throw ParameterReader::error(Plugin::pathParameter,
                                     "must be an absolute path or start with \"~\"");
    }
    // The entry itself counts, also a link whose target is gone.
    struct stat info {};
    // Any failure of lstat counts as "does not exist", including a folder on the way that may not
    // be searched.
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

PluginResult ConditionalPlugin::evaluate(const Parameters& params, const Sources& sources) {
    try {
        const ParameterReader reader(params);
        const std::string subject =
            reader.choice(subjectParameter,
                          {"previousResult", "clipboard", "frontApplication", "fileExists", "time"},
                          "previousResult");
        const bool negate = reader.flag(negateParameter, false);
        // Read before the test runs, so a wrong value here fails the action whatever the answer
        // would have been.
        const std::string whenFalse =
            reader.choice(whenFalseParameter, {"skipNext", "stop"}, "skipNext");
        bool answer = false;
        if (subject == "previousResult") {
            answer = testText(reader, sources.previousResult);
        } else if (subject == "clipboard") {
            std::optional<std::string> text;
            if (sources.pasteboard != nullptr) {
                // A clipboard without text, or no clipboard at all, is tested as empty text, so
                // "isEmpty" is true for one that holds only an image.
                text = sources.pasteboard->readString();
            }
            answer = testText(reader, text.value_or(""));
        } else if (subject == "frontApplication") {
            answer = testFrontApplication(reader, sources.workspace);
        } else if (subject == "fileExists") {
            answer = testFile(reader);
        } else {
            answer = testTime(reader, sources.now);
        }
        // Negation comes before the choice below, so "stop" acts on the final answer: a file that
        // exists, with negate true, gives false and ends the shortcut.
        answer = answer != negate;
        if (!answer && whenFalse == "stop") {
            return PluginResult::stop();
        }
        return PluginResult::condition(answer);
    } catch (const ParameterError& error) {
        return PluginResult::failure(error.what());
    } catch (const TextTransformError& error) {
        return PluginResult::failure(error.what());
    }
}

void ConditionalPlugin::start(const Parameters& params, const ActionContext& context,
                              ActionCompletion completion) {
    // The pointers stay null without a platform, and each test deals with that itself. They are
    // borrowed from the context, which is enough because evaluate() is done with them before
    // start() returns.
    Sources sources{.previousResult = context.previousResult,
                    .now = context.loop->clock().wallNow()};
    if (context.platform) {
        sources.pasteboard = context.platform->pasteboard.get();
        sources.workspace = context.platform->workspace.get();
    }
    completion(evaluate(params, sources));
}

}  // namespace orvex
