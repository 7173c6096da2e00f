#include "engine/PluginRunner.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Pasteboard.h"

namespace orvex {
namespace {

constexpr std::string_view kClipboardPlaceholder = "{{clipboard}}";
constexpr std::string_view kPreviousResultPlaceholder = "{{previousResult}}";

constexpr std::string_view kDatePlaceholderStart = "{{date:";
constexpr std::string_view kPlaceholderEnd = "}}";

// The pattern of a date placeholder that starts at `position` ("{{date:" then at least one
// character other than a brace, then "}}"), and where the placeholder ends; nothing when no date
// placeholder starts there.
std::optional<std::pair<std::string, size_t>> datePlaceholderAt(std::string_view text,
                                                                size_t position) {
    if (text.substr(position, kDatePlaceholderStart.size()) != kDatePlaceholderStart) {
        return std::nullopt;
    }
    const size_t patternStart = position + kDatePlaceholderStart.size();
    const size_t patternEnd = text.find_first_of("{}", patternStart);
    if (patternEnd == std::string_view::npos || patternEnd == patternStart ||
        text.substr(patternEnd, kPlaceholderEnd.size()) != kPlaceholderEnd) {
        return std::nullopt;
    }
    return std::pair{std::string(text.substr(patternStart, patternEnd - patternStart)),
                     patternEnd + kPlaceholderEnd.size()};
}

// Formats `instant` with a Unicode date pattern the way the user's settings show it. Letters the
// formatter does not know are its business: its output, possibly empty, is used as it comes.
std::string formatDate(const std::string& pattern, WallTime instant,
                       const TemplateSources& sources) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = sources.localeID ? icu::Locale::createCanonical(sources.localeID->c_str())
                                          : icu::Locale::getDefault();
    icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    formatter.adoptTimeZone(
        sources.timeZoneID
            ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*sources.timeZoneID))
            : icu::TimeZone::createDefault());
    const auto milliseconds =
        std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count();
    icu::UnicodeString formatted;
    formatter.format(static_cast<UDate>(milliseconds), formatted);
    std::string result;
    formatted.toUTF8String(result);
    return result;
}

// Fills the placeholders of one text in a single pass over the text as stored. What a
// placeholder brings in (a clipboard, a previous result, a formatted date) is never searched for
// placeholders itself: outside text such as a copied page or a command's output must not pull
// the clipboard or other values into a step.
// One POSIX shell word that stands for exactly `text`: single quotes, each quote inside closed,
// escaped and reopened.
std::string shellWord(std::string_view text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

// One JavaScript string literal that stands for exactly `text`: JSON's escaping, plus the two
// line separators that older engines do not take inside a literal.
std::string javaScriptString(std::string_view text) {
    std::string literal = nlohmann::json(std::string(text))
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (const auto& [separator, escaped] :
         {std::pair{"\xE2\x80\xA8", "\\u2028"}, std::pair{"\xE2\x80\xA9", "\\u2029"}}) {
        for (size_t at = literal.find(separator); at != std::string::npos;
             at = literal.find(separator, at)) {
            literal.replace(at, 3, escaped);
        }
    }
    return literal;
}

std::string quoted(const std::string& text, PlaceholderQuoting quoting) {
    switch (quoting) {
        case PlaceholderQuoting::shellWord:
            return shellWord(text);
        case PlaceholderQuoting::javaScriptString:
            return javaScriptString(text);
        case PlaceholderQuoting::none:
        case PlaceholderQuoting::refused:
            break;
    }
    return text;
}

// Thrown when a placeholder is found where none may go.
struct RefusedPlaceholder {};

std::string resolveText(std::string_view text, const std::string& previousResult,
                        const TemplateSources& sources, PlaceholderQuoting quoting) {
    std::string clipboard;
    if (sources.pasteboard) {
        clipboard = sources.pasteboard->readString().value_or("");
    }
    // One instant for the whole value, taken at its first date placeholder, so that
    // "{{date:HH}}:{{date:mm}}" cannot straddle a minute boundary.
    std::optional<WallTime> now;
    std::string result;
    size_t copied = 0;
    size_t position = text.find("{{");
    while (position != std::string_view::npos) {
        std::optional<std::string> replacement;
        size_t end = position;
        if (text.substr(position, kClipboardPlaceholder.size()) == kClipboardPlaceholder) {
            replacement = clipboard;
            end = position + kClipboardPlaceholder.size();
        } else if (text.substr(position, kPreviousResultPlaceholder.size()) ==
                   kPreviousResultPlaceholder) {
            replacement = previousResult;
            end = position + kPreviousResultPlaceholder.size();
        } else if (auto date = datePlaceholderAt(text, position)) {
            if (!now) {
                now = sources.clock ? sources.clock->wallNow() : SystemClock::instance().wallNow();
            }
            replacement = formatDate(date->first, *now, sources);
            end = date->second;
        }
        if (!replacement) {
            position = text.find("{{", position + 1);
            continue;
        }
        if (quoting == PlaceholderQuoting::refused) {
            throw RefusedPlaceholder{};
        }
        result.append(text.substr(copied, position - copied));
        result += quoted(*replacement, quoting);
        copied = end;
        position = text.find("{{", end);
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace

PluginRunner::PluginRunner(TemplateSources sources) : sources_(std::move(sources)) {}

void PluginRunner::registerPlugin(std::shared_ptr<ActionPlugin> plugin, const std::string& name) {
    plugins_[name] = std::move(plugin);
}

void PluginRunner::startRaw(const Action& action, const ActionContext& context,
                            ActionCompletion completion) const {
    // The plug-in's handlers for a stop belong to this one action: they go once it completes.
    struct Once {
        std::atomic<bool> called{false};
        ActionCompletion completion;
        std::weak_ptr<StopSignal> stop;
    };
    ActionContext started = context;
    if (!started.stop) {
        started.stop = StopSignal::create(*started.loop);
    }
    auto once = std::make_shared<Once>();
    once->completion = std::move(completion);
    once->stop = started.stop;
    ActionCompletion heardOnce = [once](PluginResult result) {
        if (once->called.exchange(true)) {
            return;
        }
        if (auto stop = once->stop.lock()) {
            stop->dropHandlers();
        }
        std::exchange(once->completion, nullptr)(std::move(result));
    };

    auto found = plugins_.find(action.pluginClass);
    if (found == plugins_.end() || !found->second) {
        heardOnce(PluginResult::failure("No plugin registered for class: " + action.pluginClass));
        return;
    }
    // A plug-in that throws must not take the worker thread, and with it the rest of the
    // shortcut's bookkeeping, down with it; its exception is one more way to fail.
    try {
        found->second->start(action.params, started, heardOnce);
    } catch (const std::exception& error) {
        heardOnce(PluginResult::failure(error.what()));
    } catch (...) {
        heardOnce(PluginResult::failure("Plugin " + action.pluginClass +
                                        " failed with an unknown error"));
    }
}

void PluginRunner::start(const Action& action, const ActionContext& context,
                         ActionCompletion completion) const {
    const std::string& previous = context.previousResult;
    const auto found = plugins_.find(action.pluginClass);
    const ActionPlugin* plugin = found != plugins_.end() ? found->second.get() : nullptr;
    Action prepared = action;
    prepared.params[kPreviousResultKey] = previous;
    for (auto& [key, value] : prepared.params) {
        const PlaceholderQuoting quoting =
            plugin ? plugin->placeholderQuoting(key, action.params) : PlaceholderQuoting::none;
        try {
            value = resolveTemplates(value, previous, sources_, quoting);
        } catch (const RefusedPlaceholder&) {
            completion(PluginResult::failure(
                "The parameter \"" + key +
                "\" cannot hold placeholders for this interpreter, where their text could run "
                "as code; pass the value as the step's input instead"));
            return;
        }
    }
    startRaw(prepared, context, std::move(completion));
}

AnyCodable PluginRunner::resolveTemplates(const AnyCodable& value,
                                          const std::string& previousResult,
                                          const TemplateSources& sources,
                                          PlaceholderQuoting quoting) {
    if (const std::string* text = value.stringValue()) {
        return resolveText(*text, previousResult, sources, quoting);
    }
    if (const AnyCodable::Array* array = value.arrayValue()) {
        AnyCodable::Array resolved;
        resolved.reserve(array->size());
        for (const AnyCodable& element : *array) {
            resolved.push_back(resolveTemplates(element, previousResult, sources, quoting));
        }
        return resolved;
    }
    if (const AnyCodable::Map* map = value.mapValue()) {
        AnyCodable::Map resolved;
        for (const auto& [key, element] : *map) {
            resolved.emplace(key, resolveTemplates(element, previousResult, sources, quoting));
        }
        return resolved;
    }
    return value;
}

}  // namespace orvex
