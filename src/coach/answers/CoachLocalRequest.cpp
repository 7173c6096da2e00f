/*
 * Sorts a typed question into one of the coach's local requests by looking for fixed English
 * phrases. classify trims and lower-cases the question once, then runs a ladder of rules in which
 * the first match wins, so their order is part of the result. Two helpers supply the payload:
 * areaKey turns an area phrase into a key, and extractName cuts an application name, in the user's
 * own spelling, out of the text behind a marker word. A rule that finds no area or name passes the
 * question on to the rules below it.
 */
#include "coach/answers/CoachLocalRequest.h"

#include <array>
#include <span>
#include <utility>

#include "coach/CoachText.h"

namespace orvex {
namespace {

using Kind = CoachLocalRequest::Kind;
using CoachText::containsAny;

// Phrases that name an editor area, in the order they are tried.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kAreaKeywords{{
    {"ai canvas", "canvas"},
    {"canvas", "canvas"},
    {"ai coach", "coach"},
    {"teach mode", "teach"},
    {"teach", "teach"},
    {"shortcuts tab", "shortcuts"},
    {"shortcuts", "shortcuts"},
    {"menus tab", "menus"},
    {"menus", "menus"},
    {"palettes", "palettes"},
    {"speech", "speech"},
    {"voice control", "speech"},
    {"voice", "speech"},
    {"activity log", "log"},
    {"security", "security"},
}};

// The spaces on both sides make these match whole words. The question is trimmed before the
// search, so a marker matches neither as its first word nor as its last.
constexpr std::array<std::string_view, 3> kCreateMarkers{" run ", " open ", " launch "};
constexpr std::array<std::string_view, 7> kGuideMarkers{
    " for ", " opening ", " launching ", " running ", " open ", " launch ", " run "};
// Longer markers come first because extractName goes by this order: "best hotkey for opening Mail"
// gives "Mail", while trying " for " first would give "opening Mail".
constexpr std::array<std::string_view, 10> kHotkeyMarkers{
    " for opening ", " for launching ", " for running ", " opening ", " launching ",
    " running ",     " for ",           " open ",        " launch ",  " run "};

// A plain substring search in which the table order decides, not the position in the text: "menus
// or canvas" gives "canvas". The keys are spelled like the words rawValue returns for the areas.
std::optional<std::string> areaKey(std::string_view text) {
    for (const auto& [phrase, key] : kAreaKeywords) {
        if (text.find(phrase) != std::string_view::npos) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

std::string withoutQuestionMarksAndPeriods(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c != '?' && c != '.') {
            result.push_back(c);
        }
    }
    // Removing a mark can leave a space at the end, as in "what is orvex ?", so the trim has to
    // follow the loop.
    return CoachText::trimmed(result);
}

// White space and ".,!?" around a name, together, so that "Mail ?" gives "Mail".
std::string trimmedName(std::string_view text) {
    return CoachText::trimmed(text, " \t\n\r\v\f.,!?");
}

// The name after the first marker that is followed by one. `normalized` is `trimmed` lower-cased
// letter for letter, so a position in one is the same position in the other.
std::optional<std::string> extractName(std::string_view trimmed, std::string_view normalized,
                                       std::span<const std::string_view> markers) {
    // The first entry found, in this order, is cut together with all that follows it, so "Mail in
    // Orvex Pro" already becomes "Mail" through " in orvex".
    static constexpr std::array<std::string_view, 4> kSuffixes{" in orvex", " in orvex pro",
                                                               " in lanterna", " step by step"};
    for (const std::string_view marker : markers) {
        const size_t found = normalized.find(marker);
        if (found == std::string_view::npos) {
            continue;
        }
        std::string candidate = trimmedName(trimmed.substr(found + marker.size()));
        const std::string lower = CoachText::lowercased(candidate);
        for (const std::string_view suffix : kSuffixes) {
            if (const size_t cut = lower.find(suffix); cut != std::string::npos) {
                candidate = trimmedName(std::string_view(candidate).substr(0, cut));
                break;
            }
        }
        // A marker with nothing but blanks or punctuation behind it counts as unused, and the next
        // marker gets its turn.
        if (!candidate.empty()) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CoachLocalRequest> CoachLocalRequest::classify(std::string_view question) {
    const std::string trimmed = CoachText::trimmed(question);
    // Made from `trimmed`, not from `question`: extractName needs both strings to share offsets,
    // and blanks dropped from just one of them would shift the name.
    const std::string normalized = CoachText::lowercased(trimmed);

    if (containsAny(normalized, {"speech", "voice"}) &&
        containsAny(normalized, {"set up", "setup", "configure", "enable", "get started", "how do",
                                 "how to", "permission", "help", "use speech", "using speech",
                                 "in this orvex", "in orvex"})) {
        return CoachLocalRequest{Kind::explainArea, "speech"};
    }

    // A request that names the application to run is a create request, whatever the application
    // ("Create a hotkey shortcut to run Notes"), not a question about a first shortcut. A how-to
    // question stays a question ("How do I make a shortcut to open Terminal"): it must never
    // write to the document.
    const bool asksHowTo = containsAny(normalized, {"how do i", "how to"});
    // For example, "Create my first shortcut" ends here, while "Create a shortcut to open
    // Terminal" has a name behind " open " and goes on to the create rule at the end.
    if (normalized.find("shortcut") != std::string::npos &&
        containsAny(normalized,
                    {"how do i", "how to", "make", "create", "build", "get started", "first"}) &&
        !containsAny(normalized,
                     {" for ", " opening ", " launching ", " safari", " mail", " chrome"}) &&
        (asksHowTo || !extractName(trimmed, normalized, kCreateMarkers))) {
        return CoachLocalRequest{Kind::firstShortcut};
    }

    const std::string bare = withoutQuestionMarksAndPeriods(normalized);
    if (containsAny(bare, {"what is orvex", "what does orvex do", "what is orvex pro",
                           "what does orvex pro do", "tell me what orvex", "what can orvex do",
                           "what is this app", "what does this app do", "best thing about orvex",
                           "best about orvex", "why use orvex", "why orvex", "what makes orvex",
                           "what is great about orvex", "what's great about orvex"})) {
        return CoachLocalRequest{Kind::describeProduct};
    }

    if (bare.find("what") != std::string::npos && containsAny(bare, {" is ", " does ", " for "})) {
        // Without a known area the question goes on, so "What is the best hotkey for opening
        // Mail?" still reaches the hotkey rule.
        if (std::optional<std::string> key = areaKey(bare)) {
            return CoachLocalRequest{Kind::explainArea, std::move(*key)};
        }
    }

    if (containsAny(normalized, {"how do i set up", "how to set up", "how do i setup",
                                 "how to setup", "how do i configure", "how to configure",
                                 "how do i use", "how to use", "help me set up", "help me setup",
                                 "getting started with", "get started with"})) {
        if (std::optional<std::string> key = areaKey(normalized)) {
            return CoachLocalRequest{Kind::explainArea, std::move(*key)};
        }
    }

    // Has to precede the create rule, which would also accept "Guide me through a shortcut to open
    // Notes step by step". Here " open " yields "Notes step by step", and the suffix cut leaves
    // "Notes".
    if (containsAny(normalized, {"guide me", "step by step", "walk me through"})) {
        if (std::optional<std::string> name = extractName(trimmed, normalized, kGuideMarkers)) {
            return CoachLocalRequest{Kind::guideLaunchShortcut, std::move(*name)};
        }
    }

    // Also ahead of the create rule, whose " open " would otherwise turn "Which hotkey should open
    // Mail?" into a request for a new shortcut.
    if (containsAny(normalized, {"best hotkey", "what hotkey", "which hotkey"})) {
        if (std::optional<std::string> name = extractName(trimmed, normalized, kHotkeyMarkers)) {
            return CoachLocalRequest{Kind::recommendHotkey, std::move(*name)};
        }
    }

    static constexpr std::array<std::string_view, 11> kHelpPhrases{"help",
                                                                   "help me",
                                                                   "help me with this",
                                                                   "what is this",
                                                                   "what is this?",
                                                                   "what is this setting",
                                                                   "what is this setting?",
                                                                   "what does this do",
                                                                   "what does this do?",
                                                                   "explain this",
                                                                   "explain this area"};
    for (const std::string_view phrase : kHelpPhrases) {
        // Compared as a whole, so "help me" matches but "help me with menus" does not. A question
        // mark is still present in `normalized`, which is why some phrases are listed with and
        // without it.
        if (normalized == phrase) {
            return CoachLocalRequest{Kind::helpWithThis};
        }
    }

    // One of these words is required: "Please open Mail" has a name behind a marker, yet it yields
    // no request.
    if (containsAny(normalized, {"shortcut", "hotkey"})) {
        if (std::optional<std::string> name = extractName(trimmed, normalized, kCreateMarkers)) {
            return CoachLocalRequest{Kind::createLaunchShortcut, std::move(*name)};
        }
    }
    return std::nullopt;
}

}  // namespace orvex
