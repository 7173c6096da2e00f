// The answers about launching an application: a recommended hotkey, a guided walk through the
// editor, and the launch shortcut made directly.
#include <exception>
#include <variant>

#include "coach/answers/CoachApplicationNames.h"
#include "coach/answers/CoachHotkeyCandidates.h"
#include "coach/answers/CoachLocalAnswers.h"
#include "model/KeyCodeMap.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/ApplicationPlugin.h"

namespace orvex {
namespace {

// Every flow offers a recommendation and two alternatives.
constexpr std::size_t kCandidateLimit = 3;

// An application asked for by name, found installed.
struct ResolvedApplication {
    std::string path;
    std::string displayName;
};

std::vector<std::string> whyLines(const HotkeyChoice& choice, const std::string& appName) {
    return {
        choice.displayText() +
            " keeps Command free, which helps avoid conflicts with app shortcuts.",
        KeyCodeMap::keyName(choice.keycode) + " is easy to remember because it matches " + appName +
            ".",
        "This gives you one consistent pattern: Control + Option + Shift + a mnemonic letter.",
    };
}

// Every candidate but the first, or all of them when `fromFirst` (there is no recommendation).
std::vector<std::string> alternativeLines(const std::vector<HotkeyChoice>& candidates,
                                          bool fromFirst = false) {
    std::vector<std::string> lines;
    for (std::size_t index = fromFirst ? 0 : 1; index < candidates.size(); ++index) {
        lines.push_back(candidates[index].displayText() + " is also available.");
    }
    if (lines.empty()) {
        lines.push_back("No equally simple alternatives were free.");
    }
    return lines;
}

CoachLocalActionResult answerOnly(std::string text) {
    return CoachLocalActionResult{std::move(text), std::nullopt, std::nullopt};
}

bool isLaunchAction(const Action& action, const std::string& path) {
    if (action.pluginClass != plugin_class::application) {
        return false;
    }
    const auto type = action.params.find("actionType");
    const auto target = action.params.find("applicationPath");
    return type != action.params.end() && type->second.intValue() == 1 &&
           target != action.params.end() && target->second.stringValue() &&
           *target->second.stringValue() == path;
}

const Shortcut* existingLaunchShortcut(const DataStore& store, const std::string& path) {
    for (const Shortcut& shortcut : store.shortcuts) {
        for (const ActionReference& reference : shortcut.actions) {
            const Action* action = store.action(reference.id);
            if (action && isLaunchAction(*action, path)) {
                return &shortcut;
            }
        }
    }
    return nullptr;
}

std::string hotkeysOf(const DataStore& store, const Shortcut& shortcut) {
    std::string text;
    for (const LauncherReference& reference : shortcut.launchers) {
        const Launcher* launcher = store.launcher(reference.id);
        const auto* hotkey = launcher ? std::get_if<HotkeyTrigger>(&launcher->trigger) : nullptr;
        if (hotkey) {
            text += (text.empty() ? "" : ", ") +
                    KeyCodeMap::displayString(hotkey->keycode, hotkey->modifiers);
        }
    }
    return text.empty() ? "no hotkey assigned" : text;
}

// Adds the launch action, its hotkey launcher and the shortcut that joins them to `store`.
void addLaunchShortcut(DataStore& store, const ResolvedApplication& app,
                       const HotkeyChoice& hotkey) {
    Action action;
    action.id = store.takeNextID(EntityKind::action);
    action.name = "Launch " + app.displayName;
    action.pluginClass = std::string(plugin_class::application);
    // "actionType" and "applicationPath" are how launch shortcuts are recognised; the
    // application action itself starts what "path" names.
    action.params = {
        {"actionType", 1},
        {"applicationPath", app.path},
        {std::string(ApplicationPlugin::pathParameter), app.path},
    };

    Launcher launcher;
    launcher.id = store.takeNextID(EntityKind::launcher);
    launcher.trigger = HotkeyTrigger{.keycode = hotkey.keycode, .modifiers = hotkey.modifiers};

    Shortcut shortcut;
    shortcut.id = store.takeNextID(EntityKind::shortcut);
    shortcut.name = "Launch " + app.displayName;
    shortcut.isActive = true;
    shortcut.actions = {ActionReference{.id = action.id}};
    shortcut.launchers = {LauncherReference{.id = launcher.id}};

    store.actions.push_back(std::move(action));
    store.launchers.push_back(std::move(launcher));
    store.shortcuts.push_back(std::move(shortcut));
}

std::optional<ResolvedApplication> resolveApplication(const CoachLocalAnswerSources& sources,
                                                      const std::string& cleanedName) {
    std::optional<std::string> path = sources.appPathResolver(cleanedName);
    if (!path) {
        return std::nullopt;
    }
    std::string name = CoachApplicationNames::displayName(*path, cleanedName);
    return ResolvedApplication{std::move(*path), std::move(name)};
}

}  // namespace

CoachLocalActionResult CoachLocalAnswers::recommendHotkey(const std::string& appName) {
    const std::string name = CoachApplicationNames::cleaned(appName);
    const std::optional<ResolvedApplication> app = resolveApplication(sources_, name);
    if (!app) {
        return answerOnly("I couldn't find an installed app named \"" + name +
                          "\" on this Mac, so I can't recommend a hotkey yet.");
    }
    const std::vector<HotkeyChoice> candidates =
        hotkeyCandidates(app->displayName, sources_.storeLoader(), kCandidateLimit);
    if (candidates.empty()) {
        return answerOnly("I found " + app->displayName +
                          ", but I couldn't find a clear default hotkey to recommend "
                          "automatically.");
    }
    const std::string hotkey = candidates.front().displayText();
    CoachCard card{
        .title = "Suggested Hotkey for " + app->displayName,
        .subtitle = hotkey + " is the best default choice I found right now.",
        .sections =
            {
                {"Why This Works", whyLines(candidates.front(), app->displayName)},
                {"Other Good Choices", alternativeLines(candidates)},
                {"Rule of Thumb",
                 {"Use modifier keys plus one easy letter or number.",
                  "I avoid Command by default because app shortcuts often use it already.",
                  "I prefer a mnemonic key, so S is easy to remember for Safari."}},
            },
        .followUpPrompts =
            {
                "Create a hotkey shortcut to run " + app->displayName,
                "Guide me through creating a shortcut for " + app->displayName + " in Orvex",
                "What hotkey would be best for opening Mail?",
                "Create a hotkey shortcut to run Notes",
            },
    };
    return CoachLocalActionResult{
        "I recommend " + hotkey + " for opening " + app->displayName + ".", std::move(card),
        std::nullopt};
}

CoachLocalActionResult CoachLocalAnswers::guideLaunchShortcut(const std::string& appName) {
    const std::string name = CoachApplicationNames::cleaned(appName);
    const std::optional<ResolvedApplication> app = resolveApplication(sources_, name);
    if (!app) {
        return answerOnly("I couldn't find an installed app named \"" + name +
                          "\" on this Mac, so I can't guide the setup yet.");
    }
    const std::vector<HotkeyChoice> candidates =
        hotkeyCandidates(app->displayName, sources_.storeLoader(), kCandidateLimit);
    const bool hasCandidate = !candidates.empty();
    const std::string hotkeyText =
        hasCandidate ? candidates.front().displayText() : "choose a free mnemonic hotkey";
    const std::optional<std::string> hotkey =
        hasCandidate ? std::optional(candidates.front().displayText()) : std::nullopt;
    const bool opened = sources_.openGuidedEditorHandler(app->displayName, hotkey);

    std::vector<std::string> steps;
    if (opened) {
        steps = {"Look for the draft shortcut named Launch " + app->displayName +
                     " on the Shortcuts tab.",
                 "Confirm the Application action points to " + app->displayName + "."};
    } else {
        steps = {"In Orvex, create a new shortcut and name it Launch " + app->displayName + ".",
                 "Add an Application action and set it to launch " + app->displayName + "."};
    }
    steps.push_back("Add a keyboard trigger.");
    steps.push_back("Record " + hotkeyText + " or another mnemonic hotkey you prefer.");
    steps.push_back("Click Save & Activate so the new trigger becomes live.");

    CoachCard card{
        .title = "Guided Setup for Launch " + app->displayName,
        .subtitle =
            opened ? "Orvex editor opened with a draft request." : "Manual editor guidance.",
        .sections =
            {
                {"Pointer Route",
                 {"Launchers → + → Keyboard Event", "Keyboard Event → " + hotkeyText + " → Add",
                  "Toolbar → Save & Activate"}},
                {"Step By Step", std::move(steps)},
                {"Alternatives", alternativeLines(candidates, !hasCandidate)},
            },
        .followUpPrompts =
            {
                "Create a hotkey shortcut to run " + app->displayName,
                "What hotkey would be best for opening " + app->displayName + "?",
                "Guide me through creating a shortcut for Notes in Orvex",
            },
    };
    if (hasCandidate) {
        card.sections.push_back({"Why This Works", whyLines(candidates.front(), app->displayName)});
    }
    std::string answer = opened
                             ? "I brought Orvex forward and asked it to prepare a draft shortcut."
                             : "I couldn't bring Orvex forward automatically, but these are "
                               "the steps to follow in the editor.";
    answer += " I recommend " + hotkeyText + " for " + app->displayName + ".";
    return CoachLocalActionResult{std::move(answer), std::move(card), std::nullopt};
}

CoachLocalActionResult CoachLocalAnswers::createLaunchShortcut(const std::string& appName) {
    const std::string name = CoachApplicationNames::cleaned(appName);
    const std::optional<ResolvedApplication> app = resolveApplication(sources_, name);
    if (!app) {
        return CoachLocalActionResult{
            "I couldn't find an installed app named \"" + name +
                "\" on this Mac, so I didn't create anything.",
            CoachCard{
                .title = "I could not resolve " + name + " to an installed application.",
                .subtitle = {},
                .sections = {{"Try",
                              {"Use the exact app name shown in /Applications.",
                               "Ask for a recommendation first, for example: What hotkey would "
                               "be best for opening Safari?"}}},
                .followUpPrompts = {"What hotkey would be best for opening Safari?",
                                    "Create a hotkey shortcut to run Notes"},
            },
            std::nullopt};
    }

    DataStore store = sources_.storeLoader();
    if (const Shortcut* existing = existingLaunchShortcut(store, app->path)) {
        const std::string hotkeys = hotkeysOf(store, *existing);
        return CoachLocalActionResult{
            "A Orvex shortcut for " + app->displayName + " already exists: \"" + existing->name +
                "\" with " + hotkeys + ".",
            CoachCard{
                .title = app->displayName + " already has a launch shortcut.",
                .subtitle = {},
                .sections = {{"Current Setup",
                              {"Action: launch " + app->displayName, "Hotkey: " + hotkeys}}},
                .followUpPrompts =
                    {
                        "What hotkey would be best for opening " + app->displayName + "?",
                        "Guide me through creating a shortcut for " + app->displayName +
                            " in Orvex",
                        "Create a hotkey shortcut to run Notes",
                    },
            },
            std::nullopt};
    }

    const std::vector<HotkeyChoice> candidates =
        hotkeyCandidates(app->displayName, store, kCandidateLimit);
    if (candidates.empty()) {
        return answerOnly("I found " + app->displayName +
                          ", but I couldn't find a free default hotkey to assign automatically.");
    }
    const std::string hotkey = candidates.front().displayText();
    const std::string shortcutName = "Launch " + app->displayName;
    // The saver gets a copy, so that a refused save leaves nothing half-made behind; the user is
    // told instead of being promised a shortcut that does not exist.
    try {
        DataStore updated = store;
        addLaunchShortcut(updated, *app, candidates.front());
        sources_.storeSaver(updated);
    } catch (const std::exception& error) {
        return answerOnly("I couldn't save a Orvex shortcut named \"" + shortcutName +
                          "\": " + error.what() + ". Nothing was created.");
    }

    std::string answer =
        "I created a Orvex shortcut named \"" + shortcutName + "\" with " + hotkey + ".\n";
    answer += sources_.engineExists()
                  ? "The shortcut is available in the current Orvex session."
                  : "The shortcut was saved to Orvex's data. If Orvex is already running in "
                    "another process, restart it or use Save & Activate there.";
    CoachCard card{
        .title = "Ready to open " + app->displayName + " with " + hotkey + ".",
        .subtitle = {},
        .sections =
            {
                {"What I Made",
                 {"Shortcut name: " + shortcutName,
                  "Action: launch " + app->displayName + " in the foreground",
                  "Hotkey: " + hotkey}},
                {"Why This Hotkey", whyLines(candidates.front(), app->displayName)},
                {"Other Good Choices", alternativeLines(candidates)},
            },
        .followUpPrompts =
            {
                "What hotkey would be best for opening " + app->displayName + "?",
                "Guide me through creating a shortcut for " + app->displayName + " in Orvex",
                "Create a hotkey shortcut to run Notes",
                "Create a hotkey shortcut to run Mail",
            },
    };
    return CoachLocalActionResult{std::move(answer), std::move(card), std::nullopt};
}

}  // namespace orvex
