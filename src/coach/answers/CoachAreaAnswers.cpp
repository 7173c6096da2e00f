// The answers about the application itself: its editor areas, the element under the pointer, what
// the product does and a first shortcut.
#include "coach/answers/CoachLessonLibrary.h"
#include "coach/answers/CoachLocalAnswers.h"
#include "coach/editor/CoachRadarPlanner.h"

namespace orvex {
namespace {

struct FixedAreaCard {
    CoachRadarDestination destination;
    const char* title;
    const char* answer;
    std::vector<std::string> lines;
    std::vector<std::string> followUps;
};

const std::vector<FixedAreaCard>& fixedAreaCards() {
    static const std::vector<FixedAreaCard> cards{
        {CoachRadarDestination::log,
         "Activity Log",
         "This is the activity log. It helps you understand what Orvex ran, what failed, and what "
         "changed recently.",
         {"Use the log to confirm whether a shortcut fired.",
          "Use it to spot failures, timing issues, or missing permissions."},
         {"How do I read the activity log?", "What should I check when a shortcut fails?",
          "Explain the latest error"}},
        {CoachRadarDestination::canvas,
         "AI Canvas",
         "This is AI Canvas, the coach's visual workspace for posters, progress, routes, and "
         "interactive teaching materials.",
         {"Canvas is where the guide can show its work instead of only talking about it.",
          "It is a good place for posters, checklists, and walkthroughs that need more visual "
          "structure."},
         {"What is AI Canvas for?", "Show me how Canvas can teach a workflow",
          "How should the guide use posters and progress?"}},
        {CoachRadarDestination::coach,
         "Orvex Coach",
         "This is the embedded Orvex coach. Ask plain-language questions and it should explain "
         "features, recommend workflows, and guide setup.",
         {"The coach answers questions using the Orvex manual, live app state, and deterministic "
          "local actions when possible.",
          "It can explain concepts, suggest next steps, and in some cases create or guide Orvex "
          "artifacts directly."},
         {"What can you help me with inside Orvex?", "Help me build a shortcut from a description",
          "What is the fastest way to learn Orvex?"}},
    };
    return cards;
}

// The two questions that follow a notice's own, by area.
std::vector<std::string> noticeFollowUps(CoachRadarDestination destination) {
    switch (destination) {
        case CoachRadarDestination::shortcuts:
            return {"Guide me through creating a shortcut for Safari in Orvex",
                    "What hotkey would be best for opening Safari?"};
        case CoachRadarDestination::menus:
            return {"When should I use a menu instead of a shortcut?",
                    "Show me a good first menu workflow"};
        case CoachRadarDestination::palettes:
            return {"When should I use a palette instead of a menu?",
                    "Show me a good first palette workflow"};
        case CoachRadarDestination::speech:
            return {"How do I test speech safely?", "What permissions do I need for voice?"};
        case CoachRadarDestination::teach:
            return {"What kinds of tasks can I teach Orvex?", "How do I record a task for Teach?"};
        case CoachRadarDestination::security:
            return {"What breaks if Accessibility is off?", "Explain each Orvex permission"};
        case CoachRadarDestination::coach:
        case CoachRadarDestination::canvas:
        case CoachRadarDestination::log:
            return {};
    }
    return {};
}

CoachRadarDestination destinationForAreaKey(const std::string& key) {
    // The area keys the classifier produces are the destinations' own words; anything else is
    // a question about the coach.
    return coachRadarDestination(key).value_or(CoachRadarDestination::coach);
}

}  // namespace

CoachLocalAnswers::CoachLocalAnswers(CoachLocalAnswerSources sources)
    : sources_(std::move(sources)) {}

CoachLocalActionResult CoachLocalAnswers::answer(const CoachLocalRequest& request) {
    using Kind = CoachLocalRequest::Kind;
    switch (request.kind) {
        case Kind::createLaunchShortcut:
            return createLaunchShortcut(request.payload);
        case Kind::recommendHotkey:
            return recommendHotkey(request.payload);
        case Kind::guideLaunchShortcut:
            return guideLaunchShortcut(request.payload);
        case Kind::explainArea:
            return explainArea(request.payload);
        case Kind::helpWithThis:
            return helpWithThis();
        case Kind::describeProduct:
            return describeProduct();
        case Kind::firstShortcut:
            return firstShortcut();
    }
    return describeProduct();
}

CoachLocalActionResult CoachLocalAnswers::explainArea(const std::string& key) {
    if (key == "speech") {
        return CoachLocalActionResult{"", std::nullopt, CoachLessonLibrary::speechSetup()};
    }
    return areaCard(destinationForAreaKey(key));
}

CoachLocalActionResult CoachLocalAnswers::areaCard(CoachRadarDestination destination) {
    for (const FixedAreaCard& fixed : fixedAreaCards()) {
        if (fixed.destination == destination) {
            return CoachLocalActionResult{
                fixed.answer,
                CoachCard{.title = fixed.title,
                          .subtitle = {},
                          .sections = {{"What This Area Does", fixed.lines}},
                          .followUpPrompts = fixed.followUps},
                std::nullopt};
        }
    }
    const std::string area(displayName(destination));
    // Without a report from the editor the card still names the area being explained.
    const std::optional<EditorObservation> observation = sources_.editorObservationProvider();
    std::vector<std::string> lines =
        observation ? observation->lines() : std::vector<std::string>{"Current area: " + area};
    return CoachLocalActionResult{
        "You are in " + area + ". I can explain what this area does and suggest a good next step.",
        CoachCard{
            .title = area,
            .subtitle = {},
            .sections = {{"Current Context", std::move(lines)}},
            .followUpPrompts = {"Help me understand this area", "What should I do here first?"}},
        std::nullopt};
}

CoachLocalActionResult CoachLocalAnswers::helpWithThis() {
    const DataStore store = sources_.storeLoader();
    const bool running = sources_.engineRunning();
    const std::optional<EditorObservation> observation = sources_.editorObservationProvider();
    if (const std::optional<PointerHelpFocus> focus = sources_.pointerHelpFocusProvider()) {
        const PointerHelpTarget& target = focus->target;
        const char* lead = focus->state == PointerHelpFocus::State::current
                               ? "You are pointing at "
                               : "You were just pointing at ";
        return CoachLocalActionResult{
            lead + target.title + ". " + target.summary,
            CoachCard{.title = target.title,
                      .subtitle = {},
                      .sections = {{"What This Does", {target.summary}},
                                   {"Why You Would Use It", target.details}},
                      .followUpPrompts = {target.coachPrompt, "Help me with this",
                                          "What should I do next here?"}},
            std::nullopt};
    }

    const CoachRadarDestination destination =
        observation ? observation->destination : CoachRadarDestination::shortcuts;
    const CoachRadarContext context{
        .shortcutsCount = static_cast<int64_t>(store.shortcuts.size()),
        .menusCount = static_cast<int64_t>(store.menus.size()),
        .palettesCount = static_cast<int64_t>(store.palettes.size()),
        .contextsCount = static_cast<int64_t>(store.contexts.size()),
        .launchersCount = static_cast<int64_t>(store.launchers.size()),
        .engineRunning = running,
    };
    const std::optional<CoachRadarNotice> notice = CoachRadarPlanner::notice(destination, context);
    if (!notice) {
        return areaCard(destination);
    }
    std::vector<std::string> followUps{notice->coachPrompt};
    for (std::string& prompt : noticeFollowUps(destination)) {
        followUps.push_back(std::move(prompt));
    }
    return CoachLocalActionResult{notice->message,
                                  CoachCard{.title = notice->title,
                                            .subtitle = notice->posterTitle,
                                            .sections = {{"What This Area Does", {notice->message}},
                                                         {"Why It Matters", {notice->prompt}},
                                                         {"How To Start", notice->posterSteps}},
                                            .followUpPrompts = std::move(followUps)},
                                  std::nullopt};
}

CoachLocalActionResult CoachLocalAnswers::describeProduct() {
    return CoachLocalActionResult{
        "Orvex Pro is a macOS automation app. You build shortcuts — sequences of actions — and "
        "trigger them with hotkeys, menus, schedules, or other launchers. It can launch apps, "
        "press keys, click UI elements, run scripts, and more. Built-in Speech lets you talk to "
        "your Mac and hear responses. AI Coach answers questions about the app, and Teach turns "
        "recorded workflows into shortcuts.",
        CoachCard{
            .title = "What Orvex Pro Does",
            .subtitle = "Automation plus AI guidance on the Mac",
            .sections =
                {
                    {"Core Idea",
                     {"Shortcuts chain actions together (open app, type text, click a button, "
                      "etc.).",
                      "Launchers fire shortcuts — usually a hotkey, but also menus, palettes, "
                      "timers, and more.",
                      "Contexts limit when shortcuts are active (per app, time of day, etc.)."}},
                    {"AI & Voice Features",
                     {"Speech — talk to your Mac with push-to-talk, a system-wide hotkey, and "
                      "text-to-speech replies.",
                      "AI Coach answers questions about Orvex and your setup.",
                      "AI Canvas shows visual guides, posters, and walkthroughs.",
                      "Teach watches what you do and suggests a shortcut to automate it."}},
                },
            .followUpPrompts = {"What is AI Canvas for?", "How do I create my first shortcut?",
                                "What hotkey would be best for opening Safari?"},
        },
        std::nullopt};
}

CoachLocalActionResult CoachLocalAnswers::firstShortcut() {
    return CoachLocalActionResult{
        "Here is the fastest path to your first shortcut — a hotkey that types a greeting into "
        "any app.",
        CoachCard{
            .title = "Your First Shortcut",
            .subtitle = "About 60 seconds — Hello from Orvex Pro",
            .sections =
                {
                    {"Open the editor",
                     {"Click the ⚡ icon in the menu bar → Open Editor…",
                      "In the sidebar, click Shortcuts."}},
                    {"Build the shortcut",
                     {"Click + at the bottom of the shortcut list and name it Hello World.",
                      "In Commands, click + → choose Type Text → Add.",
                      "Type Hello from Orvex Pro! and click Save."}},
                    {"Add a hotkey",
                     {"In Launchers, open the dropdown → Hotkey… → Record.",
                      "Press a combo such as ⌃⌥H, then Add."}},
                    {"Go live",
                     {"Click Save & Activate to save and reload the engine.",
                      "Switch to TextEdit or Notes and press your hotkey — the text should "
                      "appear."}},
                },
            .followUpPrompts = {"What hotkey would be best for opening Safari?",
                                "Guide me through creating a shortcut for Safari in Orvex",
                                "What permissions does Orvex need?"},
        },
        std::nullopt};
}

}  // namespace orvex
