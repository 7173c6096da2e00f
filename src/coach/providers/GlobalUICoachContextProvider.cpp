/*
 * Turns readings of the element under the pointer, and of the permissions around it, into text for
 * the coach's model and into ready-made answer cards. A question passes through classify, which
 * matches it against a table of phrases, and handleLocalActionRequest then calls the one function
 * that builds that kind of card. A question that matches nothing is handed back for the model,
 * which draws instead on the guide text, the summary and the recent activity. Every reading goes
 * through a small wrapper that supplies a fallback when its closure is unset, and nothing is kept
 * between calls, so each answer reflects the moment it is asked.
 */
#include "coach/providers/GlobalUICoachContextProvider.h"

#include <array>
#include <string_view>
#include <vector>

#include "coach/CoachText.h"
#include "coach/agent/CoachAgentTraceRecorder.h"
#include "coach/agent/CoachMCPClient.h"
#include "coach/observation/GlobalUIGuideText.h"

namespace orvex {

namespace {

// The kinds of question answered here. A new kind needs a row in questionTable, so that classify
// can find it, and a case in handleLocalActionRequest, so that it gets a card.
enum class Question {
    accessibility,
    screenRecording,
    verbalGuide,
    speechInput,
    click,
    sessionTrace,
    pointedElement,
};

// One row of the table. The phrases must be written in lower case, because classify lowers the
// question but compares the phrases as they stand. They are views of string literals, which live
// as long as the program; a view of a temporary string would dangle.
struct QuestionPhrases {
    Question question;
    std::vector<std::string_view> phrases;
};

// Tried in order; the first list with a phrase inside the question decides.
const std::vector<QuestionPhrases>& questionTable() {
    // The order of the rows matters where a question holds phrases from several. "Help me click
    // this" contains both "click this" and "help me", and becomes a click because that row comes
    // earlier. The last row holds the broad "help me", so moving it up would take questions away
    // from the more specific rows. The table is built once, on first use, which is why a reference
    // to it can be returned.
    static const std::vector<QuestionPhrases> table{
        {Question::accessibility,
         {"accessibility permission", "grant accessibility", "accessibility access"}},
        {Question::screenRecording,
         {"screen recording", "record screen", "see my screen", "screen capture"}},
        {Question::verbalGuide,
         {"set up verbal mac guide", "set up verbal guide", "set up mac guide",
          "speak under pointer", "hover and hear", "set up text to speech", "set up tts"}},
        {Question::speechInput,
         {"set up speech input", "set up speech recognition", "fix speech permissions",
          "talk to orvex", "talk to the coach", "push to talk"}},
        {Question::click,
         {"click this", "click what i'm pointing at", "press this button", "tap this",
          "click it for me"}},
        {Question::sessionTrace,
         {"save mac guide session", "copy agent trace", "save as shortcut draft",
          "save agent trace"}},
        {Question::pointedElement,
         {"help me with this", "what is this", "what is this setting", "what am i pointing at",
          "what app am i pointing at", "what is under my cursor", "help me"}},
    };
    return table;
}

// Looks for each phrase anywhere inside the lowered question, so surrounding words and punctuation
// do not matter: "Can you click this?" contains "click this" and gives Question::click. An empty
// question contains no phrase and gives nothing.
std::optional<Question> classify(const std::string& question) {
    const std::string lowered = CoachText::lowercased(question);
    for (const QuestionPhrases& row : questionTable()) {
        for (std::string_view phrase : row.phrases) {
            if (lowered.find(phrase) != std::string::npos) {
                return row.question;
            }
        }
    }
    return std::nullopt;
}

// Packs an answer and its card for the functions below, always leaving the third member of the
// result empty. Both arguments are taken by value and moved on, so callers that are done with
// their card should move it in.
CoachLocalActionResult result(std::string answer, CoachCard card) {
    return CoachLocalActionResult{std::move(answer), std::move(card), std::nullopt};
}

// Needs no reading from the provider, so it is a free function. It serves two paths: a direct
// question about Accessibility, and clickResult when the permission is missing.
CoachLocalActionResult accessibilityResult() {
    CoachCard card;
    card.title = "Accessibility Permission Needed";
    card.subtitle = "Cross-app UI explanation depends on macOS Accessibility access.";
    card.sections.push_back(
        {"Why This Matters",
         {"Without Accessibility, Lanterna cannot inspect buttons, menus, text fields, or window "
          "structure in other apps.",
          "This mode is read-only. It only observes what you are pointing at so it can explain "
          "it.",
          "Grant Accessibility access in System Settings, then point at a control and ask "
          "again."}});
    card.followUpPrompts = {"How do I grant Accessibility permission?"};
    return result(
        "Dor Arida needs Accessibility permission before it can inspect the UI under the "
        "pointer.",
        std::move(card));
}

}  // namespace

// The closures are moved in and owned, but the recorder is held by reference and must outlive this
// object. Nothing is called yet, so no reading is taken at construction.
GlobalUICoachContextProvider::GlobalUICoachContextProvider(Sources sources,
                                                           CoachAgentTraceRecorder& traceRecorder)
    : sources_(std::move(sources)), traceRecorder_(traceRecorder) {}

// Calling an empty std::function throws, so an unset source is reported as no observation. Each
// call takes a new reading, and the pointer may have moved in between; callers that use several
// fields should keep one result in a local.
std::optional<GlobalUIObservation> GlobalUICoachContextProvider::observation() const {
    return sources_.observationProvider ? sources_.observationProvider() : std::nullopt;
}

// An unset source counts as permission missing, the answer that makes clickResult refuse rather
// than try.
bool GlobalUICoachContextProvider::accessibilityGranted() const {
    return sources_.accessibilityProvider && sources_.accessibilityProvider();
}

// As with Accessibility, an unset source reads as not granted, which selects the "optional
// permission" wording in screenRecordingResult.
bool GlobalUICoachContextProvider::screenRecordingGranted() const {
    return sources_.screenRecordingProvider && sources_.screenRecordingProvider();
}

// Without a source the caller gets a default-constructed status, so the setup cards can still be
// built from its steps and narration.
MacGuidePermissionStatus GlobalUICoachContextProvider::guideStatus() const {
    MacGuidePermissionStatus status;
    if (sources_.macGuideStatusProvider) {
        status = sources_.macGuideStatusProvider();
    }
    return status;
}

std::string GlobalUICoachContextProvider::manualText() {
    return globalUIGuideText();
}

// Builds labelled lines for the model. The permissions come first because they are reported even
// when nothing is under the pointer; in that case the text ends with "Observed UI element: none"
// and the element's own lines are left out.
std::string GlobalUICoachContextProvider::configurationSummary() {
    std::string text =
        "Product: Lanterna Dor Arida\nMode: cross-app pointer-aware help\nAccessibility "
        "permission: ";
    text += accessibilityGranted() ? "granted" : "missing";
    text += "\nScreen recording permission: ";
    text += screenRecordingGranted() ? "granted" : "missing";
    // One reading serves all the lines below, so that the app, element, window and path describe
    // the same moment.
    const std::optional<GlobalUIObservation> observed = observation();
    if (!observed) {
        return text + "\nObserved UI element: none";
    }
    text += "\nObservation source: " + observed->sourceLabel();
    text += "\nPointed app: " + observed->appName;
    text += "\nPointed element: " + observed->displayTitle();
    text += "\nRole: " + observed->roleLabel();
    // A missing window title leaves the label with nothing after it, so the line is present
    // whenever an element is observed.
    text += "\nWindow: " + observed->windowTitle.value_or("");
    text += "\nPath: " + observed->joinedPath(" > ");
    // The casts drop any fraction toward zero, so 412.7 is written as 412 and -3.6 as -3, without
    // the decimals std::to_string gives a floating-point number.
    text += "\nPointer location: x=" +
            std::to_string(static_cast<long long>(observed->pointerLocation.x)) +
            " y=" + std::to_string(static_cast<long long>(observed->pointerLocation.y));
    return text;
}

// The name is ignored: every request gets this sentence, so here the result is never empty.
std::optional<std::string> GlobalUICoachContextProvider::shortcutInfo(const std::string&) {
    return "Dor Arida does not manage shortcuts directly. It observes UI context across apps.";
}

// The limit is ignored because there is no history to cut, just the current observation. Even a
// limit of 0 returns these lines.
std::string GlobalUICoachContextProvider::recentActivity(std::size_t) {
    const std::optional<GlobalUIObservation> observed = observation();
    if (!observed) {
        return "No live cross-app UI observation is available.";
    }
    return "Latest observed app: " + observed->appName +
           "\nLatest observed control: " + observed->displayTitle() +
           "\nLatest observed path: " + observed->joinedPath(" > ");
}

// An empty result means the question was not recognised and should go to the model; every
// recognised kind returns a card, including those that report a missing permission or a failed
// click.
std::optional<CoachLocalActionResult> GlobalUICoachContextProvider::handleLocalActionRequest(
    const std::string& question) {
    const std::optional<Question> kind = classify(question);
    if (!kind) {
        return std::nullopt;
    }
    // There is no default case, so a compiler that checks switches over enums can point out a
    // Question value that was added without a card.
    switch (*kind) {
        case Question::accessibility:
            return accessibilityResult();
        case Question::screenRecording:
            return screenRecordingResult();
        case Question::verbalGuide:
            return verbalGuideResult();
        case Question::speechInput:
            return speechInputResult();
        case Question::click:
            return clickResult();
        case Question::sessionTrace:
            return sessionTraceResult();
        case Question::pointedElement:
            return pointedElementResult();
    }
    // Reached only if the value is none of the enumerators; it gives every path a return.
    return std::nullopt;
}

// Explains the observed element, or asks the user to point at something when there is none. Both
// outcomes use the single reading taken at the top, so the title, details and spoken answer belong
// to one element.
CoachLocalActionResult GlobalUICoachContextProvider::pointedElementResult() const {
    const std::optional<GlobalUIObservation> observed = observation();
    CoachCard card;
    if (!observed) {
        card.title = "Point At Something First";
        card.subtitle = "Dor Arida is ready, but it needs a live Accessibility target.";
        card.sections.push_back({"What To Do",
                                 {"Move the pointer over the control you want explained.",
                                  "Leave it there briefly, then ask help me with this."}});
        card.followUpPrompts = {"Help me with this", "What app am I pointing at?",
                                "Explain this setting", "Do I need screen recording too?"};
        return result("Point at a control and ask again. I do not have a live UI element yet.",
                      std::move(card));
    }
    card.title = observed->displayTitle();
    card.subtitle = observed->roleLabel() + " in " + observed->appName;
    card.sections.push_back({"What Dor Arida Sees", observed->detailLines()});
    card.sections.push_back(
        {"How To Think About It",
         {"Start by identifying the app, the role of the control, and the surrounding window.",
          "If the label is unclear, use the path and window title to infer the task before "
          "clicking anything."}});
    card.followUpPrompts = {"What should I do next here?", "How do I use this control?",
                            "What app am I pointing at?", "Do I need screen recording too?"};
    return result(observed->shortSummary() + " It looks like a " + observed->roleLabel() + ".",
                  std::move(card));
}

// The permission is read once, so the subtitle and the spoken answer cannot disagree if it changes
// meanwhile. Only those two texts depend on it; the sections are the same either way.
CoachLocalActionResult GlobalUICoachContextProvider::screenRecordingResult() const {
    const bool granted = screenRecordingGranted();
    CoachCard card;
    card.title = "Screen Recording";
    card.subtitle = granted ? "Visual guidance can go beyond pure Accessibility metadata."
                            : "Optional permission for richer visual coaching.";
    card.sections.push_back(
        {"What It Unlocks",
         {"Annotated screenshots and posters.",
          "Visual callouts that match what the user actually sees.",
          "Future overlay guidance that can point at controls across the Mac."}});
    card.sections.push_back({"What It Does Not Replace",
                             {"Accessibility is still the key permission for identifying "
                              "controls and understanding UI structure."}});
    card.followUpPrompts = {"How do I grant screen recording?", "Help me with this",
                            "What app am I pointing at?"};
    return result(granted ? "Screen recording is available. That gives Dor Arida room for "
                            "screenshots, visual callouts, and future overlays."
                          : "Screen recording is optional for Dor Arida, but it will help with "
                            "screenshots, posters, and visual overlays.",
                  std::move(card));
}

CoachLocalActionResult GlobalUICoachContextProvider::verbalGuideResult() const {
    MacGuidePermissionStatus status = guideStatus();
    // The live permission decides here, as it does for every other card; the stored status only
    // adds the preferences. Without a live source the status's own reading stands.
    if (sources_.accessibilityProvider) {
        // Changes the local copy alone. It has to happen before the card is filled, since the
        // subtitle, the steps and the narration are all taken from this status.
        status.accessibilityGranted = accessibilityGranted();
    }
    CoachCard card;
    card.title = "Set Up Verbal Dor Arida";
    card.subtitle = status.accessibilityGranted
                        ? "Hover, pause, or press ⌃⌥E — no microphone required."
                        : "Start with Accessibility, then turn on the overlay.";
    card.sections.push_back({"Next Steps", status.verbalSetupSteps()});
    card.sections.push_back({"Orvex Menu Shortcuts",
                             {"Show Live Guide Overlay", "Speak Under Pointer",
                              "Explain via Orvex Hotkey (⌃⌥E)", "Grant Accessibility…"}});
    card.followUpPrompts = {"Help me with this", "Set up speech input",
                            "How do I grant Accessibility permission?"};
    return result(status.verbalSetupNarration(), std::move(card));
}

// The steps on the card and the spoken narration come from one status reading, so both describe
// the same state of the setup.
CoachLocalActionResult GlobalUICoachContextProvider::speechInputResult() const {
    const MacGuidePermissionStatus status = guideStatus();
    CoachCard card;
    card.title = "Set Up Speech Input";
    card.subtitle = "Optional — only needed to talk to the coach.";
    card.sections.push_back({"Next Steps", status.speechInputSetupSteps()});
    card.sections.push_back({"Not Required For",
                             {"Speak Under Pointer hover explanations",
                              "Explain via Orvex hotkey (⌃⌥E)", "Apple text-to-speech output"}});
    card.followUpPrompts = {"Set up verbal Dor Arida", "What permissions does Orvex need?",
                            "Help me with this"};
    return result(status.speechInputSetupNarration(), std::move(card));
}

// Performs the click and reports how it went. The permission is checked before the closure is
// touched, so without Accessibility no click is attempted and the user gets the permission card
// instead.
CoachLocalActionResult GlobalUICoachContextProvider::clickResult() const {
    if (!accessibilityGranted()) {
        return accessibilityResult();
    }
    std::string text;
    // A missing closure is raised as a refused tool inside the try, to be handled alongside the
    // failures the closure itself throws. The text is declared outside because the success card
    // needs it after the block ends.
    try {
        if (!sources_.clickPointedElement) {
            throw CoachMCPClient::ClientError::toolNotAllowed("click_element");
        }
        // The element is read at the moment of the click, not when the question was classified.
        // The reading may be empty and is passed on as it is, so the closure has to deal with
        // having no target.
        text = sources_.clickPointedElement(observation());
    } catch (const std::exception& error) {
        // The exception's message is both the subtitle and the spoken answer, so whatever the
        // closure throws should be worded for the user. It is copied into the result here because
        // what() is valid only while the exception exists.
        CoachCard card;
        card.title = "Could Not Click";
        card.subtitle = error.what();
        card.sections.push_back({"What To Try",
                                 {"Point directly at the button or control.",
                                  "Ask what it does first with Help me with this.",
                                  "Grant Accessibility if Orvex cannot see the control."}});
        return result(error.what(), std::move(card));
    }
    CoachCard card;
    card.title = "Clicked Pointed Control";
    card.subtitle = "Dor Arida actuation · click_element";
    // The text is copied into the card because it is used again as the spoken answer; moving it
    // here would leave that answer without its content.
    card.sections.push_back({"Result", {text}});
    card.followUpPrompts = {"Help me with this", "Save Dor Arida session as shortcut draft"};
    return result(text, std::move(card));
}

// Shows the recorded steps as a draft on a card. The method itself writes no file and creates no
// shortcut; the answer tells the user how to carry the draft over.
CoachLocalActionResult GlobalUICoachContextProvider::sessionTraceResult() const {
    const std::vector<CoachAgentTraceStep> steps = traceRecorder_.snapshot();
    CoachCard card;
    if (steps.empty()) {
        card.title = "Nothing To Save Yet";
        card.subtitle = "Traces fill as you explain, peek, or actuate.";
        card.sections.push_back(
            {"How To Build a Trace",
             {"Press ⌃⌥E to explain a control.", "Enable Dor Arida Agent and ask the coach."}});
        return result(
            "No Dor Arida session steps recorded yet. Use Explain, Speak Under Pointer, or Dor "
            "Arida Agent first.",
            std::move(card));
    }
    card.title = "Dor Arida Session Draft";
    card.subtitle = "Copy it into Teach as the seed of a shortcut.";
    // The handoff text and the step count below come from the same snapshot, so a trace of three
    // steps is announced as "3 steps" even if the recorder gains more later. The text is split
    // because a card section holds separate lines.
    card.sections.push_back(
        {"Session Trace", CoachText::linesOf(CoachAgentTraceRecorder::teachHandoffText(steps))});
    card.followUpPrompts = {"Set up Teach", "Help me with this"};
    return result("Dor Arida session draft (" + std::to_string(steps.size()) +
                      " steps). Use the menu item Copy Dor Arida Session or paste into Teach.",
                  std::move(card));
}

}  // namespace orvex
