/*
 * Describes the engine, the user's document and the editor in plain text for the coach's model,
 * and passes the questions it recognises to CoachLocalAnswers. Each call fetches the document, the
 * engine and the focus again through the configured closures, so the text follows live changes.
 * The closures called here are not tested first, so they must be filled before the first call; an
 * empty one throws std::bad_function_call. The engine they return may be null, and the methods
 * then fall back to fixed wording.
 */
#include "coach/providers/OrvexCoachContextProvider.h"

#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <variant>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "base/Utf8.h"
#include "coach/answers/CoachLocalRequest.h"
#include "coach/manual/CoachBundledManual.h"
#include "coach/manual/CoachManualCache.h"
#include "engine/NameMatching.h"
#include "engine/OXEngine.h"
#include "model/KeyCodeMap.h"
#include "platform/UserDefaults.h"

namespace orvex {
namespace {

// An empty list gives "none", so the label before it is not left blank; otherwise the names are
// separated by commas, as in "Mail, Notes".
std::string joinedOrNone(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "none";
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Up to `limit` names in document order.
template <typename Entity>
std::vector<std::string> firstNames(const std::vector<Entity>& entities, std::size_t limit) {
    std::vector<std::string> names;
    for (const Entity& entity : entities) {
        // The test comes before the push, so a limit of 0 gives no names, and a list shorter than
        // the limit is returned whole.
        if (names.size() == limit) {
            break;
        }
        names.push_back(entity.name);
    }
    return names;
}

// A number as the coach's model has always seen it: with a fraction, "1.0" rather than "1".
std::string decimalText(float value) {
    std::string text = fmt::format("{}", value);
    // Finding any of these characters means the text must stay as it is: a point, an exponent as
    // in "1e+20", or the "n" of "nan" and "inf". So 2 becomes "2.0", 0.25 is unchanged, and
    // infinity does not turn into "inf.0".
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Picks the wording at compile time from the type the variant holds; if constexpr is needed
// because each type has different fields. The decay strips the const reference, without which no
// comparison would match. Enum values are printed as their numbers, so renumbering one changes
// what the model reads. The last branch takes every type not named above it, so a trigger type
// added to the variant needs its own branch to avoid being called a network change.
std::string launcherDescription(const TriggerType& trigger) {
    return std::visit(
        [](const auto& kind) -> std::string {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, HotkeyTrigger>) {
                return "hotkey " + KeyCodeMap::displayString(kind.keycode, kind.modifiers);
            } else if constexpr (std::is_same_v<T, DateTrigger>) {
                return fmt::format("date {} at {}", static_cast<int32_t>(kind.kind), kind.time);
            } else if constexpr (std::is_same_v<T, ApplicationTrigger>) {
                return fmt::format("app {} {}", static_cast<int32_t>(kind.event),
                                   kind.applicationPath);
            } else if constexpr (std::is_same_v<T, SystemTrigger>) {
                return fmt::format("system {}", static_cast<int32_t>(kind.event));
            } else if constexpr (std::is_same_v<T, ContextTrigger>) {
                return fmt::format("context trigger {}", static_cast<int32_t>(kind.kind));
            } else if constexpr (std::is_same_v<T, UsbTrigger>) {
                return fmt::format("usb {}:{}", kind.vendorID, kind.productID);
            } else if constexpr (std::is_same_v<T, CalendarTrigger>) {
                return "calendar change";
            } else {
                return "network change";
            }
        },
        trigger);
}

// The time of day in the short style of the user's locale ("14:05", "2:05 PM").
std::string shortTime(WallTime time) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    // ICU expects a date as a double counting milliseconds since the Unix epoch.
    const double milliseconds =
        std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
    // ICU may fail to create a formatter and return null. The time is then written as whole
    // seconds, so 1500000 milliseconds gives "1500".
    if (!format) {
        return fmt::format("{:.0f}", milliseconds / 1000);
    }
    icu::UnicodeString text;
    format->format(milliseconds, text, status);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

// Calls none of the closures, so the object can be built before there is an engine.
OrvexCoachContextProvider::OrvexCoachContextProvider(Configuration configuration)
    : configuration_(std::move(configuration)) {}

// Only the base manual is kept between calls. The imported ones are added afresh each time, so a
// change to them shows up in the next text.
std::string OrvexCoachContextProvider::manualText() {
    return configuration_.importedManuals(baseManual());
}

// Tries the sources in a fixed order and stops at the first that yields text: the copy in memory,
// the bundled manual, the configured file, the cache, then a fixed sentence. An empty copy in
// memory does not count as found.
std::string OrvexCoachContextProvider::baseManual() {
    if (cachedManual_ && !cachedManual_->empty()) {
        return *cachedManual_;
    }
    // The cache is the one given, else one over the engine's defaults for this search only, so
    // that it never outlives them.
    const std::shared_ptr<OXEngine> engine = configuration_.engineProvider();
    std::shared_ptr<CoachManualCache> cache = configuration_.manualCache;
    const std::shared_ptr<UserDefaults> defaults =
        engine ? engine->platform().userDefaults : nullptr;
    if (!cache && defaults) {
        cache = std::make_shared<CoachManualCache>(Paths::fromEnvironment(), *defaults,
                                                   CoachBundledManual::isCompleteManual);
    }
    // Finishes a search that ended at the bundled manual or the file. The text must be written to
    // the cache before it is moved into the member, as the move gives its content away. A manual
    // read from the cache skips this step, since it is already stored there.
    const auto found = [&](std::string text) {
        if (cache) {
            cache->write(text);
        }
        cachedManual_ = std::move(text);
        return *cachedManual_;
    };

    if (std::string bundled = CoachBundledManual::text(); !bundled.empty()) {
        return found(std::move(bundled));
    }
    if (configuration_.manualPath) {
        try {
            std::string text = readFile(*configuration_.manualPath);
            // An empty file, or one that is not valid UTF-8, is passed over like an unreadable one
            // and the search goes on to the cache.
            if (!text.empty() && isValidUtf8(text)) {
                return found(std::move(text));
            }
        } catch (const std::exception&) {
            // An unreadable manual file leaves the cache and the fixed text.
        }
    }
    if (cache) {
        if (std::optional<std::string> text = cache->usableManual()) {
            cachedManual_ = std::move(*text);
            return *cachedManual_;
        }
    }
    // This sentence is not stored in cachedManual_, so the next call searches again and can pick
    // up a manual that has appeared since.
    return kManualUnavailable;
}

// Loads the document once, so the counts and the names agree. The counts cover whole lists while
// the names are capped, at five contexts, five menus and eight active shortcuts, which keeps the
// text short for a large document.
std::string OrvexCoachContextProvider::configurationSummary() {
    const DataStore store = configuration_.storeLoader();
    const std::shared_ptr<OXEngine> engine = configuration_.engineProvider();

    std::string frontApp = "unknown";
    // The tests run from left to right, each guarding the next dereference. No engine, no front
    // app, no name or an empty name all leave "unknown".
    if (engine && engine->frontApp() && engine->frontApp()->localizedName &&
        !engine->frontApp()->localizedName->empty()) {
        frontApp = *engine->frontApp()->localizedName;
    }
    const auto activeCount = std::count_if(store.shortcuts.begin(), store.shortcuts.end(),
                                           [](const Shortcut& s) { return s.isActive; });
    std::vector<std::string> activeNames;
    // Inactive shortcuts are skipped without using up a place, which firstNames could not do. With
    // ten inactive shortcuts followed by two active ones, both active names are listed.
    for (const Shortcut& shortcut : store.shortcuts) {
        if (activeNames.size() == 8) {
            break;
        }
        if (shortcut.isActive) {
            activeNames.push_back(shortcut.name);
        }
    }
    const std::optional<EditorObservation> observation = configuration_.editorObservationProvider();
    std::string pointer = "none";
    if (const std::optional<PointerHelpFocus> focus = configuration_.pointerHelpFocusProvider()) {
        pointer = focus->target.title;
        if (focus->state == PointerHelpFocus::State::recent) {
            pointer += " (recent)";
        }
    }

    std::string text = "Product: Orvex Pro";
    // The explicit std::string is needed because two plain character pointers cannot be joined
    // with +.
    text += "\nEngine running: " + std::string(engine && engine->isRunning() ? "yes" : "no");
    text += "\nFront app: " + frontApp;
    text += fmt::format(
        "\nShortcuts: {} total, {} active\nActions: {}\nLaunchers: {}\nContexts: {}\nMenus: "
        "{}\nPalettes: {}",
        store.shortcuts.size(), activeCount, store.actions.size(), store.launchers.size(),
        store.contexts.size(), store.menus.size(), store.palettes.size());
    text += "\nContexts: " + joinedOrNone(firstNames(store.contexts, 5));
    text += "\nVisible menus: " + joinedOrNone(firstNames(store.menus, 5));
    text += "\nExample shortcuts: " + joinedOrNone(activeNames);
    text += "\nEditor focus: " + (observation ? observation->description() : "Editor area unknown");
    text += "\nPointer focus: " + pointer;
    return text;
}

// Describes the first shortcut in document order whose name namesEqual accepts. The local store
// must stay alive to the end, because the iterator and the pointers looked up below refer into it.
std::optional<std::string> OrvexCoachContextProvider::shortcutInfo(const std::string& name) {
    const DataStore store = configuration_.storeLoader();
    const auto shortcut = std::find_if(store.shortcuts.begin(), store.shortcuts.end(),
                                       [&](const Shortcut& s) { return namesEqual(s.name, name); });
    if (shortcut == store.shortcuts.end()) {
        return std::nullopt;
    }
    // References are resolved by id here and for the launchers and contexts below. One that leads
    // to no entry is left out, so a list may be shorter than the shortcut's own, or read "none".
    std::vector<std::string> actions;
    for (const ActionReference& reference : shortcut->actions) {
        if (const Action* action = store.action(reference.id)) {
            actions.push_back(action->name);
        }
    }
    std::vector<std::string> launchers;
    for (const LauncherReference& reference : shortcut->launchers) {
        if (const Launcher* launcher = store.launcher(reference.id)) {
            launchers.push_back(launcherDescription(launcher->trigger));
        }
    }
    std::vector<std::string> contexts;
    for (const ContextReference& reference : shortcut->contexts) {
        if (const Context* context = store.context(reference.id)) {
            contexts.push_back(context->name);
        }
    }
    return "Shortcut: " + shortcut->name + "\nActive: " + (shortcut->isActive ? "yes" : "no") +
           "\nActions: " + joinedOrNone(actions) + "\nLaunchers: " + joinedOrNone(launchers) +
           "\nContexts: " + joinedOrNone(contexts) +
           "\nRepeat count: " + std::to_string(shortcut->repeatCount) +
           "\nRepeat pause: " + decimalText(shortcut->repeatPause);
}

// Writes one line for each entry. The engine is tested before its log is read, and a missing
// engine and an empty log give the same sentence. A limit of 0 with entries present gives an empty
// string.
std::string OrvexCoachContextProvider::recentActivity(std::size_t limit) {
    const std::shared_ptr<OXEngine> engine = configuration_.engineProvider();
    if (!engine || engine->executionLog().isEmpty()) {
        return kNoRecentActivity;
    }
    // The log holds the newest entry first, so the most recent activity is its head.
    const auto& entries = engine->executionLog().entries();
    // Keeps the index inside the log: a limit of 10 with three entries gives three lines.
    const std::size_t count = std::min(limit, entries.size());
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        const ActivityLogEntry& entry = entries[index];
        if (index > 0) {
            text += "\n";
        }
        text += "[" + shortTime(entry.date) + "] " + (entry.isError ? "ERROR" : "OK") + " " +
                entry.shortcutName + ": " + entry.message;
    }
    return text;
}

// Classifies first, so an unrecognised question returns before any closure is called. The
// answering object is built for this one request from freshly assembled sources.
std::optional<CoachLocalActionResult> OrvexCoachContextProvider::handleLocalActionRequest(
    const std::string& question) {
    const std::optional<CoachLocalRequest> request = CoachLocalRequest::classify(question);
    if (!request) {
        return std::nullopt;
    }
    return CoachLocalAnswers(answerSources()).answer(*request);
}

CoachLocalAnswerSources OrvexCoachContextProvider::answerSources() const {
    // A local copy lets the two lambdas below capture the closure by value instead of this, so
    // they do not depend on the provider's lifetime. They also ask for the engine when they are
    // called, not when the sources are assembled.
    const auto engineProvider = configuration_.engineProvider;
    return CoachLocalAnswerSources{
        .appPathResolver = configuration_.appPathResolver,
        .openGuidedEditorHandler = configuration_.openGuidedEditorHandler,
        .editorObservationProvider = configuration_.editorObservationProvider,
        .pointerHelpFocusProvider = configuration_.pointerHelpFocusProvider,
        .storeLoader = configuration_.storeLoader,
        .storeSaver = configuration_.storeSaver,
        .engineExists = [engineProvider] { return engineProvider() != nullptr; },
        .engineRunning =
            [engineProvider] {
                // Holding the shared pointer keeps the engine alive between the null test and the
                // call to isRunning.
                const std::shared_ptr<OXEngine> engine = engineProvider();
                return engine && engine->isRunning();
            },
    };
}

}  // namespace orvex
