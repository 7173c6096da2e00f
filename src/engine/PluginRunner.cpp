#include "engine/PluginRunner.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "platform/Pasteboard.h"

namespace orvex {
namespace {

constexpr std::string_view kClipboardPlaceholder = "{{clipboard}}";
constexpr std::string_view kPreviousResultPlaceholder = "{{previousResult}}";

// Replaces every occurrence of `placeholder`, scanning on after each inserted text so that a
// replacement holding the placeholder itself is not expanded again.
void replaceAll(std::string& text, std::string_view placeholder, const std::string& replacement) {
    size_t position = text.find(placeholder);
    while (position != std::string::npos) {
        text.replace(position, placeholder.size(), replacement);
        position = text.find(placeholder, position + replacement.size());
    }
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The date placeholder, compiled once for the whole process; null when it cannot be built. It
// works on bytes, so a text that is not valid UTF-8 still has its placeholders found.
const pcre2_code* datePlaceholderPattern() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> pattern = [] {
        static constexpr char kSource[] = R"(\{\{date:([^{}]+)\}\})";
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kSource), PCRE2_ZERO_TERMINATED, 0,
                          &errorCode, &errorOffset, nullptr));
    }();
    return pattern.get();
}

struct DateMatch {
    size_t start = 0;
    size_t end = 0;
    std::string pattern;
};

std::vector<DateMatch> findDatePlaceholders(const std::string& text) {
    std::vector<DateMatch> matches;
    const pcre2_code* pattern = datePlaceholderPattern();
    if (pattern == nullptr) {
        return matches;
    }
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(pattern, nullptr));
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t offset = 0;
    while (offset <= text.size()) {
        int found = pcre2_match(pattern, subject, text.size(), offset, 0, data.get(), nullptr);
        if (found < 0) {
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        matches.push_back(
            {ovector[0], ovector[1], text.substr(ovector[2], ovector[3] - ovector[2])});
        // The pattern never matches an empty text, so the next search always moves forward.
        offset = ovector[1];
    }
    return matches;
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

std::string resolveText(std::string text, const std::string& previousResult,
                        const TemplateSources& sources) {
    std::string clipboard;
    if (sources.pasteboard) {
        clipboard = sources.pasteboard->readString().value_or("");
    }
    replaceAll(text, kClipboardPlaceholder, clipboard);
    replaceAll(text, kPreviousResultPlaceholder, previousResult);

    const std::vector<DateMatch> matches = findDatePlaceholders(text);
    if (matches.empty()) {
        return text;
    }
    // One instant for the whole value, so that "{{date:HH}}:{{date:mm}}" cannot straddle a
    // minute boundary.
    const WallTime now =
        sources.clock ? sources.clock->wallNow() : SystemClock::instance().wallNow();
    // From the last match to the first, so that the ranges not yet replaced stay valid.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        text.replace(match->start, match->end - match->start,
                     formatDate(match->pattern, now, sources));
    }
    return text;
}

}  // namespace

PluginRunner::PluginRunner(TemplateSources sources) : sources_(std::move(sources)) {}

void PluginRunner::registerPlugin(std::shared_ptr<ActionPlugin> plugin, const std::string& name) {
    plugins_[name] = std::move(plugin);
}

PluginResult PluginRunner::runRaw(const Action& action) const {
    auto found = plugins_.find(action.pluginClass);
    if (found == plugins_.end() || !found->second) {
        return PluginResult::failure("No plugin registered for class: " + action.pluginClass);
    }
    // A plug-in that throws must not take the worker thread, and with it the rest of the
    // shortcut's bookkeeping, down with it; its exception is one more way to fail.
    try {
        return found->second->execute(action.params);
    } catch (const std::exception& error) {
        return PluginResult::failure(error.what());
    } catch (...) {
        return PluginResult::failure("Plugin " + action.pluginClass +
                                     " failed with an unknown error");
    }
}

PluginResult PluginRunner::run(const Action& action,
                               const std::optional<std::string>& previousResult) const {
    const std::string previous = previousResult.value_or("");
    Parameters params = action.params;
    params[kPreviousResultKey] = previous;
    for (auto& [key, value] : params) {
        value = resolveTemplates(value, previous, sources_);
    }
    Action prepared = action;
    prepared.params = std::move(params);
    return runRaw(prepared);
}

AnyCodable PluginRunner::resolveTemplates(const AnyCodable& value,
                                          const std::string& previousResult,
                                          const TemplateSources& sources) {
    if (const std::string* text = value.stringValue()) {
        return resolveText(*text, previousResult, sources);
    }
    if (const AnyCodable::Array* array = value.arrayValue()) {
        AnyCodable::Array resolved;
        resolved.reserve(array->size());
        for (const AnyCodable& element : *array) {
            resolved.push_back(resolveTemplates(element, previousResult, sources));
        }
        return resolved;
    }
    if (const AnyCodable::Map* map = value.mapValue()) {
        AnyCodable::Map resolved;
        for (const auto& [key, element] : *map) {
            resolved.emplace(key, resolveTemplates(element, previousResult, sources));
        }
        return resolved;
    }
    return value;
}

}  // namespace orvex
