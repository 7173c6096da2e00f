/*
 * Converts one journal record into one JSON object. toJSON() picks a lambda by the record's type;
 * the lambda gathers the record's fields and hands them to request(), which adds the kind's name.
 * Rectangles, key events and most optional values go through small helpers, so they keep one shape
 * wherever a helper is used. Nothing here keeps state, and the result depends on the record alone.
 */
#include <nlohmann/json.hpp>

#include "base/Overloaded.h"
#include "platform/fake/FakeJournal.h"

namespace orvex::fake {

namespace {

using nlohmann::json;

// Origin and size are flattened into four sibling members: a rectangle at (10, 20) of 300 by 200
// gives x 10, y 20, width 300 and height 200, with no nested "origin" or "size".
json frameJSON(const Rect& rect) {
    return {{"x", rect.origin.x},
            {"y", rect.origin.y},
            {"width", rect.size.width},
            {"height", rect.size.height}};
}

json keyEventJSON(const KeyEvent& event) {
    // The library reads a braced list as an object only when each entry is a pair that begins with
    // a string. One entry that breaks this pattern would turn the whole value into an array.
    json object{{"type", toString(event.type)},
                {"keyCode", event.keyCode},
                {"flags", event.flags},
                {"autorepeat", event.isAutorepeat}};
    // "synthetic" is written only when true, so a reader must take its absence as false;
    // "autorepeat" is written either way.
    if (event.isSynthetic) {
        object["synthetic"] = true;
    }
    return object;
}

// Keeps the member in the object, as null, when there is no value. An optional that holds a JSON
// null gives the same output as an empty one. The round brackets in json(*value) matter, since
// braces may wrap the value in a one-element array.
json optionalJSON(const auto& value) {
    return value ? json(*value) : json(nullptr);
}

// Takes the fields by value, so a record's own JSON (the details of a SessionRequest) is copied
// and stays unchanged.
json request(const char* name, json fields = json::object()) {
    // Written last, so it replaces a member called "request" that the fields already had. A null
    // value becomes an object here, but an array or a string makes operator[] throw.
    fields["request"] = name;
    return fields;
}

}  // namespace

nlohmann::json toJSON(const JournalEntry& entry) {
    using namespace journal;
    // There is no catch-all lambda, so a record type added to JournalEntry fails to compile until
    // it gets one here. Each lambda must return json, because std::visit needs a single return
    // type.
    return std::visit(
        Overloaded{
            [](const KeyDelivered& r) {
                // The event is nested under "keyEvent", which keeps its own fields apart from the
                // outcome, a fact about delivery and not about the key.
                return request("keyDelivered", {{"keyEvent", keyEventJSON(r.event)},
                                                {"outcome", toString(r.outcome)}});
            },
            [](const KeyPosted& r) {
                return request("keyPosted", {{"keyEvent", keyEventJSON(r.event)}});
            },
            [](const MousePosted& r) {
                return request("mousePosted", {{"type", toString(r.event.type)},
                                               {"x", r.event.location.x},
                                               {"y", r.event.location.y},
                                               {"button", toString(r.event.button)},
                                               {"clickState", r.event.clickState}});
            },
            [](const ScrollPosted& r) {
                return request("scrollPosted",
                               {{"deltaX", r.event.deltaX}, {"deltaY", r.event.deltaY}});
            },
            [](const TextTyped& r) {
                return request("textTyped", {{"text", r.text}});
            },
            [](const InputDropped& r) {
                return request("inputDropped", {{"what", r.what}});
            },
            [](const PasteboardWritten& r) {
                return request("pasteboardWritten", {{"text", r.text}});
            },
            [](const URLOpened& r) {
                return request("urlOpened", {{"url", r.url}});
            },
            [](const ApplicationOpened& r) {
                // The identifier, path and arguments repeat what was asked for, and either of the
                // first two may be null; pid and wasRunning tell what came of it.
                return request("applicationOpened",
                               {{"bundleId", optionalJSON(r.request.bundleIdentifier)},
                                {"path", optionalJSON(r.request.path)},
                                {"arguments", r.request.arguments},
                                {"pid", r.pid},
                                {"wasRunning", r.wasRunning}});
            },
            [](const ApplicationActivationRequested& r) {
                // The names are literals that readers match on, and some are shorter than the
                // type's name, so renaming a record type doesn't change the output.
                return request("activationRequested", {{"pid", r.pid}});
            },
            [](const ApplicationHideRequested& r) {
                // For pid 7 this prints as {"pid":7,"request":"hideRequested"}: the library's
                // default object sorts its members by key, so the order written here doesn't
                // matter.
                return request("hideRequested", {{"pid", r.pid}});
            },
            [](const ApplicationTerminationRequested& r) {
                return request("terminationRequested", {{"pid", r.pid}, {"force", r.force}});
            },
            [](const AlertShown& r) {
                return request("alertShown", {{"message", r.request.messageText},
                                              {"informativeText", r.request.informativeText},
                                              {"buttons", r.request.buttonTitles}});
            },
            [](const AlertAnswered& r) {
                // "button" is null when the response carries no button index.
                return request("alertAnswered", {{"message", r.request.messageText},
                                                 {"button", optionalJSON(r.response.buttonIndex)}});
            },
            [](const PanelCreated& r) {
                return request("panelCreated", {{"panel", r.panel},
                                                {"title", r.options.title},
                                                {"frame", frameJSON(r.options.frame)}});
            },
            [](const PanelContentSet& r) {
                // Starts as an explicit array so that a panel without buttons gives [] and not
                // null.
                json buttons = json::array();
                for (const PanelButton& button : r.content.buttons) {
                    buttons.push_back({{"identifier", button.identifier}, {"title", button.title}});
                }
                // Content has a size but no position; the place on screen comes with the
                // "panelFrame" and "panelShown" records.
                return request(
                    "panelContent",
                    {{"panel", r.panel},
                     {"size", {{"width", r.content.size.width}, {"height", r.content.size.height}}},
                     {"buttons", std::move(buttons)}});
            },
            [](const PanelFrameSet& r) {
                return request("panelFrame", {{"panel", r.panel}, {"frame", frameJSON(r.frame)}});
            },
            [](const PanelShown& r) {
                return request("panelShown", {{"panel", r.panel}, {"frame", frameJSON(r.frame)}});
            },
            [](const PanelHidden& r) {
                return request("panelHidden", {{"panel", r.panel}});
            },
            [](const PanelClosed& r) {
                return request("panelClosed", {{"panel", r.panel}});
            },
            [](const AccessibilityPrompted&) { return request("accessibilityPrompted"); },
            [](const ScreenRecordingRequested&) { return request("screenRecordingRequested"); },
            [](const ElementActionPerformed& r) {
                return request("elementAction", {{"element", r.element}, {"action", r.action}});
            },
            [](const ElementAttributeSet& r) {
                // The value is already JSON and is nested as it is, so it may be a string, a
                // number, an object or another JSON type.
                return request(
                    "elementAttribute",
                    {{"element", r.element}, {"attribute", r.attribute}, {"value", r.value}});
            },
            [](const ScreenCaptured& r) {
                return request("screenCaptured", {{"what", r.what}});
            },
            [](const WindowFrameSet& r) {
                return request("windowFrame",
                               {{"window", r.window}, {"frame", frameJSON(r.frame)}});
            },
            [](const WindowRaised& r) {
                return request("windowRaised", {{"window", r.window}});
            },
            [](const WindowMinimized& r) {
                return request("windowMinimized", {{"window", r.window}});
            },
            [](const SpeechStarted& r) {
                // Voice and rate are left out when the request doesn't set them, unlike the
                // optional fields elsewhere that appear as null.
                json fields{{"text", r.request.text}};
                if (r.request.voice) {
                    fields["voice"] = *r.request.voice;
                }
                if (r.request.wordsPerMinute) {
                    fields["wordsPerMinute"] = *r.request.wordsPerMinute;
                }
                return request("speechStarted", std::move(fields));
            },
            [](const SpeechEnded& r) {
                return request("speechEnded", {{"finished", r.finished}});
            },
            [](const RecognitionStarted& r) {
                return request("recognitionStarted", {{"language", r.language}});
            },
            [](const ScriptRun& r) {
                return request("scriptRun",
                               {{"language", r.request.language}, {"source", r.request.source}});
            },
            [](const PreferenceWritten& r) {
                // A removed key has a null value here, and so does a key set to JSON null; the
                // record itself still tells the two apart.
                return request("preferenceWritten",
                               {{"key", r.key}, {"value", optionalJSON(r.value)}});
            },
            [](const CloudMonitoringChanged& r) {
                return request("cloudMonitoring", {{"monitoring", r.monitoring}});
            },
            [](const SessionRequest& r) { return request(r.request.c_str(), r.details); },
        },
        entry);
}

}  // namespace orvex::fake
