/*
 * Keeps the journal of what happened on the simulated desktop and turns its entries into text. An
 * entry comes in through append, which stores it if records are kept and then passes it to the
 * observer. Reading goes the other way: lines() takes a copy of the stored entries and renders
 * each with describe, which picks the wording by the entry's type. One mutex guards the entries,
 * the observer and the switch for keeping records, and neither the observer nor the formatting
 * runs under it.
 */
#include "platform/fake/FakeJournal.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/Overloaded.h"

namespace orvex::fake {

const char* toString(KeyOutcome outcome) {
    // Without a default case, compilers can warn when a new outcome is not handled. The final
    // return covers values outside the enumeration.
    switch (outcome) {
        case KeyOutcome::swallowed:
            return "swallowed";
        case KeyOutcome::passed:
            return "passed";
        case KeyOutcome::untapped:
            return "untapped";
    }
    return "?";
}

namespace {

std::string quoted(const std::string& text) {
    // Dumping as a JSON string adds the quotes and escapes quotes and line breaks inside, so the
    // text stays on one line. With its default settings dump throws on text that is not valid
    // UTF-8.
    return nlohmann::json(text).dump();
}

std::string describeRequest(const OpenApplicationRequest& request) {
    // The path wins when both are given, and "?" stands in when neither is. Arguments are quoted,
    // so one with a space still reads as one: /bin/a "b c".
    std::string text = request.path ? *request.path : request.bundleIdentifier.value_or("?");
    for (const std::string& argument : request.arguments) {
        text += " " + quoted(argument);
    }
    return text;
}

std::string describeAlert(const AlertRequest& request) {
    // Gives the message, the informative text and the titles in button order, as in "Save?" ""
    // ["OK", "Cancel"]. The position in the brackets is the index that alert-answered reports.
    std::vector<std::string> buttons;
    for (const std::string& title : request.buttonTitles) {
        buttons.push_back(quoted(title));
    }
    return fmt::format("{} {} [{}]", quoted(request.messageText), quoted(request.informativeText),
                       fmt::join(buttons, ", "));
}

}  // namespace

std::string describe(const JournalEntry& entry) {
    using namespace journal;
    // std::visit needs a handler for every type in JournalEntry and the same return type from all
    // of them. A new entry type without a handler here does not compile, and handlers that return
    // a plain literal wrap it in std::string.
    return std::visit(
        Overloaded{
            [](const KeyDelivered& r) {
                return fmt::format("key {} {}", describe(r.event), toString(r.outcome));
            },
            [](const KeyPosted& r) { return "post-key " + describe(r.event); },
            [](const MousePosted& r) { return "post-mouse " + describe(r.event); },
            [](const ScrollPosted& r) {
                return fmt::format("post-scroll dy={} dx={}", r.event.deltaY, r.event.deltaX);
            },
            [](const TextTyped& r) { return "type-text " + quoted(r.text); },
            [](const InputDropped& r) { return "input-dropped " + r.what; },
            [](const PasteboardWritten& r) { return "pasteboard-write " + quoted(r.text); },
            [](const URLOpened& r) { return "open-url " + r.url; },
            [](const ApplicationOpened& r) {
                // The suffix appears just for an application that was running before, as in:
                // open-app /bin/a pid=12 already-running.
                return fmt::format("open-app {} pid={}{}", describeRequest(r.request), r.pid,
                                   r.wasRunning ? " already-running" : "");
            },
            [](const ApplicationActivationRequested& r) {
                return fmt::format("activate-app pid={}", r.pid);
            },
            [](const ApplicationHideRequested& r) { return fmt::format("hide-app pid={}", r.pid); },
            [](const ApplicationTerminationRequested& r) {
                return fmt::format("terminate-app pid={}{}", r.pid, r.force ? " force" : "");
            },
            [](const AlertShown& r) { return "alert-shown " + describeAlert(r.request); },
            [](const AlertAnswered& r) {
                // Buttons count from 0, and "none" means the alert was answered without one, as
                // when dismissAlert closes the alert on screen.
                return fmt::format("alert-answered {} button={}", quoted(r.request.messageText),
                                   r.response.buttonIndex ? std::to_string(*r.response.buttonIndex)
                                                          : std::string("none"));
            },
            [](const PanelCreated& r) {
                return fmt::format("panel-created {} {} {}", r.panel, quoted(r.options.title),
                                   describe(r.options.frame));
            },
            [](const PanelContentSet& r) {
                std::vector<std::string> buttons;
                for (const PanelButton& button : r.content.buttons) {
                    // Buttons read as identifier:"title". The identifier comes first because it is
                    // what clickPanelButton looks for.
                    buttons.push_back(
                        fmt::format("{}:{}", button.identifier, quoted(button.title)));
                }
                return fmt::format("panel-content {} {}x{} [{}]", r.panel, r.content.size.width,
                                   r.content.size.height, fmt::join(buttons, ", "));
            },
            [](const PanelFrameSet& r) {
                return fmt::format("panel-frame {} {}", r.panel, describe(r.frame));
            },
            [](const PanelShown& r) {
                return fmt::format("panel-shown {} {}", r.panel, describe(r.frame));
            },
            [](const PanelHidden& r) { return fmt::format("panel-hidden {}", r.panel); },
            [](const PanelClosed& r) { return fmt::format("panel-closed {}", r.panel); },
            [](const AccessibilityPrompted&) { return std::string("accessibility-prompted"); },
            [](const ScreenRecordingRequested&) {
                return std::string("screen-recording-requested");
            },
            [](const ElementActionPerformed& r) {
                return fmt::format("element-action {} {}", r.element, r.action);
            },
            [](const ElementAttributeSet& r) {
                // The value is dumped as JSON, so a string shows in quotes and can be told from a
                // number: "5" against 5.
                return fmt::format("element-set {} {}={}", r.element, r.attribute, r.value.dump());
            },
            [](const ScreenCaptured& r) { return "capture " + r.what; },
            [](const WindowFrameSet& r) {
                return fmt::format("window-frame {} {}", r.window, describe(r.frame));
            },
            [](const WindowRaised& r) { return fmt::format("window-raise {}", r.window); },
            [](const WindowMinimized& r) { return fmt::format("window-minimize {}", r.window); },
            [](const SpeechStarted& r) {
                // Voice and rate are written only if the request names them; the default rate that
                // speak falls back on does not show.
                return fmt::format("speak {}{}{}", quoted(r.request.text),
                                   r.request.voice ? " voice=" + *r.request.voice : "",
                                   r.request.wordsPerMinute
                                       ? fmt::format(" rate={}", *r.request.wordsPerMinute)
                                       : "");
            },
            [](const SpeechEnded& r) {
                // "speech-stopped" covers both a call to stopSpeaking and speech cut off by a
                // newer speak.
                return std::string(r.finished ? "speech-finished" : "speech-stopped");
            },
            [](const RecognitionStarted& r) { return "recognize " + r.language; },
            [](const ScriptRun& r) {
                return fmt::format("script {} {}", r.request.language, quoted(r.request.source));
            },
            [](const PreferenceWritten& r) {
                // An entry without a value records a removal. A present value is dumped as JSON,
                // so the string b under key a reads preference-set a="b".
                return r.value ? fmt::format("preference-set {}={}", r.key, r.value->dump())
                               : "preference-remove " + r.key;
            },
            [](const CloudMonitoringChanged& r) {
                return std::string(r.monitoring ? "cloud-monitoring-started"
                                                : "cloud-monitoring-stopped");
            },
            [](const SessionRequest& r) { return r.request + " " + r.details.dump(); },
        },
        entry);
}

void FakeJournal::append(JournalEntry entry) {
    std::function<void(const JournalEntry&)> observer;
    {
        std::lock_guard lock(mutex_);
        if (keepsRecords_) {
            // Copied, not moved, because the observer below still needs the entry.
            entries_.push_back(entry);
        }
        // The copy keeps the function alive for the call even if setObserver replaces it
        // meanwhile. The old observer can therefore still receive this entry after setObserver has
        // returned.
        observer = observer_;
    }
    // Called without the journal's lock, so the observer can read entries() or lines() and find
    // this entry there. It is told even when records are not kept.
    if (observer) {
        observer(entry);
    }
}

void FakeJournal::setKeepsRecords(bool keeps) {
    std::lock_guard lock(mutex_);
    keepsRecords_ = keeps;
    // Turning records off also drops those kept so far, so turning them on again starts from an
    // empty journal.
    if (!keeps) {
        entries_.clear();
    }
}

void FakeJournal::setObserver(std::function<void(const JournalEntry&)> observer) {
    std::lock_guard lock(mutex_);
    // Replaces the previous observer; an empty function turns observing off. Entries appended
    // earlier are not replayed.
    observer_ = std::move(observer);
}

std::vector<JournalEntry> FakeJournal::entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which later appends and clear() do not change.
    return entries_;
}

std::vector<std::string> FakeJournal::lines() const {
    std::vector<std::string> lines;
    // entries() takes the lock and copies, so a long journal is formatted without holding up
    // append.
    for (const JournalEntry& entry : entries()) {
        lines.push_back(describe(entry));
    }
    return lines;
}

void FakeJournal::clear() {
    std::lock_guard lock(mutex_);
    // Drops the records alone; the observer and the choice to keep records stay as they were.
    entries_.clear();
}

}  // namespace orvex::fake
