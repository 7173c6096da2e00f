#include "coach/observation/GlobalUIGuideText.h"

namespace orvex {

const std::string& globalUIGuideText() {
    static const std::string text =
        "Lanterna Dor Arida watches the UI element under the user's pointer or current keyboard "
        "focus. It reads the element's app, role, title, value, help text, window and its place "
        "in the window's structure, and uses them to explain what the control does.\n"
        "\n"
        "How to use it:\n"
        "- Point at a button, menu, field or setting in any app, leave the pointer there "
        "briefly, then ask \"Help me with this\" or \"What is this?\".\n"
        "- Ask \"What app am I pointing at?\" to name the app and window under the pointer.\n"
        "- Turn on Speak Under Pointer to hear a short explanation after the pointer rests on a "
        "control, or press ⌃⌥E to explain the control under the pointer at once.\n"
        "- With Dor Arida Agent enabled, ask \"Click this\" to press the control under the "
        "pointer, and \"Save agent trace\" to keep the session as a shortcut draft for Teach.\n"
        "\n"
        "Limitations:\n"
        "- Accessibility permission is required; without it no UI element can be observed.\n"
        "- The guide is read-only: it observes and explains, and acts only when the user asks "
        "the agent to click.\n"
        "- Screen recording is optional; it adds screenshots and visual callouts but does not "
        "replace Accessibility.\n"
        "- Apps that expose little to Accessibility show only a role; then the path and window "
        "title are the best clues, and the answer should say it is inferring.";
    return text;
}

}  // namespace orvex
