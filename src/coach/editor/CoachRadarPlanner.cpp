/*
 * Builds the introduction the radar can show for an editor area, or nothing when the area gets
 * none. A single switch picks the text by area, and the counts in the context then suppress the
 * notice or change some of its wording. The function keeps no state, so equal input gives an equal
 * notice; remembering what the user has already seen would be up to the caller.
 */
#include "coach/editor/CoachRadarPlanner.h"

namespace orvex::CoachRadarPlanner {

std::optional<CoachRadarNotice> notice(CoachRadarDestination destination,
                                       const CoachRadarContext& context) {
    switch (destination) {
        case CoachRadarDestination::shortcuts:
            // One shortcut is enough to end this notice for good while it exists; deleting the
            // last one brings the notice back, since the count is read afresh on each call.
            if (context.shortcutsCount > 0) {
                return std::nullopt;
            }
            // The values fill the fields of CoachRadarNotice by position: destination, title,
            // message, prompt, coachPrompt, posterTitle, posterSteps. Five of them in a row are
            // strings, so two that change places still compile and show up in the wrong spot. A
            // new field belongs at the end of the struct, or each of these lists has to change
            // with it.
            return CoachRadarNotice{
                destination,
                "This is where Orvex starts",
                "Shortcuts are the core of Orvex. Each shortcut combines a trigger with one or "
                "more actions.",
                "There is nothing here yet, which makes this the perfect moment for the guide to "
                "help you build your first working shortcut.",
                "Guide me through creating my first shortcut in Orvex",
                "Your First Shortcut",
                {"Create one shortcut and give it a plain-English name.",
                 "Add the action you want the shortcut to perform.",
                 "Attach a launcher such as a hotkey, application event, or date trigger.",
                 "Save & Activate so the shortcut becomes live."},
            };
        // The braces give `organized` its own scope. Without them the later case labels would jump
        // past its initialisation, which C++ does not allow.
        case CoachRadarDestination::menus: {
            // A single menu still counts as not organized: with a count of 0 or 1 the title is
            // "Menus are unexplored territory", and from 2 on it is "Menus organize your
            // automation".
            const bool organized = context.menusCount > 1;
            // Title and prompt are chosen by the same flag and have to agree in tone; the message,
            // the coach question and the steps fit both cases.
            return CoachRadarNotice{
                destination,
                organized ? "Menus organize your automation" : "Menus are unexplored territory",
                "Menus turn shortcuts into browsable command surfaces. They are useful when "
                "hotkeys are hard to remember or when you want commands grouped by task.",
                organized ? "This area is powerful but less obvious than shortcuts. The guide can "
                            "explain how to structure your menus cleanly."
                          : "You have not built out menu workflows yet. The guide can show when "
                            "menus beat hotkeys.",
                "Explain how Orvex menus work and when I should use one",
                "Menus In Orvex",
                {"Create or select a menu.", "Add menu items that point at shortcuts or actions.",
                 "Attach launchers or contexts if the menu should appear conditionally.",
                 "Use menus when you want discoverability instead of memorizing keys."},
            };
        }
        case CoachRadarDestination::palettes:
            // The limit differs from the one for menus: one palette already switches the title to
            // "Palettes are your floating toolboxes". The rest of the notice is the same for any
            // count.
            return CoachRadarNotice{
                destination,
                context.palettesCount > 0 ? "Palettes are your floating toolboxes"
                                          : "Palettes are a different style of control",
                "Palettes give you a visual command launcher. They work well for repetitive work "
                "where a small on-screen control beats a keyboard shortcut.",
                "If this area feels unfamiliar, the guide can help you decide whether a palette or "
                "a menu fits the job better.",
                "Explain how Orvex palettes work and when I should use one instead of a menu",
                "Palettes In Orvex",
                {"Create a palette for a focused task or app.",
                 "Add a small set of high-frequency commands.",
                 "Keep palette labels obvious so the user can act without remembering hotkeys.",
                 "Use palettes when visibility matters more than speed alone."},
            };
        // Speech, Teach and Security read nothing from the context, so their notices are the same
        // on each call and do not reflect which permissions the user has granted.
        case CoachRadarDestination::speech:
            return CoachRadarNotice{
                destination,
                "Speech needs a guide the first time",
                "Speech connects voice recognition, dictation, and wake-word behavior. It is "
                "useful, but it depends on permissions and good expectations.",
                "The guide can explain what speech can do now, what permissions it needs, and how "
                "to test it without guessing.",
                "Explain how Orvex speech and wake words work and what I should set up first",
                "Speech Setup",
                {"Confirm microphone and speech permissions.",
                 "Test plain listening before enabling wake-word behavior.",
                 "Use short, clear commands first.",
                 "Treat speech as a guide layer first, then as an automation trigger."},
            };
        case CoachRadarDestination::teach:
            // The steps are in the order the user carries them out: recording starts before the
            // switch to the other application and stops after the return.
            return CoachRadarNotice{
                destination,
                "Show Orvex what to automate",
                "Teach by Demonstration lets you record a task and have AI turn it into a Orvex "
                "shortcut. No manual configuration needed.",
                "The guide can explain how to record a task and what kinds of workflows work best "
                "with Teach.",
                "Explain how Teach by Demonstration works in Orvex and what I should try first",
                "Teach by Demonstration",
                {"Click Start Recording.",
                 "Switch to another app and perform the task you want to automate.",
                 "Come back to Orvex and click Stop Recording.",
                 "Click Analyze & Suggest Shortcut to let AI create a shortcut from your actions."},
            };
        case CoachRadarDestination::security:
            // Neighbouring string literals are joined without a separator, so a piece that
            // continues on the next line has to end in its own space.
            return CoachRadarNotice{
                destination,
                "Permissions decide how much Orvex can really do",
                "Security is where Orvex becomes trustworthy and functional. Accessibility, "
                "microphone, and screen-related permissions directly affect what the app and the "
                "coach can demonstrate.",
                "The guide can walk through each permission in plain language and explain which "
                "features depend on it.",
                "What permissions does Orvex need, why do they matter, and what should I enable "
                "first?",
                "Permissions Checklist",
                {"Start with Accessibility if you want UI automation.",
                 "Add microphone and speech when voice is part of the workflow.",
                 "Use permissions intentionally so the user knows what each one unlocks.",
                 "Re-check this area when something works in theory but not in practice."},
            };
        // Named one by one instead of under a default, so that a compiler that checks enum
        // switches can still point out an area added later.
        case CoachRadarDestination::coach:
        case CoachRadarDestination::canvas:
        case CoachRadarDestination::log:
            return std::nullopt;
    }
    // Covers a value outside the enumerators; running off the end of the function without a return
    // would be undefined behaviour.
    return std::nullopt;
}

}  // namespace orvex::CoachRadarPlanner
