/*
 * Turns the engine's first strokes into global shortcuts held in one portal session, and the
 * portal's activations back into key events. Opening the session blocks and pumps the bus itself;
 * after that the run loop watches the bus and dispatches its signals. A change of strokes sends a
 * bind request, and the answer, matched against the strokes last asked for, decides which ids are
 * registered. An activation counts only for a registered id. Callbacks from the bus post their
 * work to the loop, so the engine's handlers do not run inside bus dispatch.
 */
#include "platform/linux/gnome/PortalShortcutTap.h"

#include <systemd/sd-bus.h>

#include <vector>

#include "platform/linux/gnome/GnomeCustomShortcuts.h"
#include "platform/linux/gnome/PortalRequests.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::gnome {
namespace {

constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
using Message = BusMessage;

// Key code and modifiers together identify a stroke, in a form that sets and maps can order.
std::pair<int64_t, uint64_t> keyOf(const KeyStroke& stroke) {
    return {stroke.keyCode, stroke.modifiers};
}

// A Response's code, and its results entered for reading (the caller walks the a{sv}).
bool readResponseCode(sd_bus_message* message, uint32_t& code) {
    // The two reads follow the order of the message body: the code comes first, and only then can
    // the array of results be entered.
    return sd_bus_message_read(message, "u", &code) >= 0 &&
           sd_bus_message_enter_container(message, 'a', "{sv}") >= 0;
}

// The session handle in CreateSession's results; the portal has sent it as a string or a path.
struct SessionAnswer {
    // Kept apart from the code, so that the wait in open() ends even on a Response that cannot be
    // read.
    bool arrived = false;
    // Starts as a refusal: a Response whose code cannot be read must not pass for success, which
    // is 0.
    uint32_t code = 2;
    std::string session;
};

// Runs inside the sd_bus_process() call of open() and writes to an object on open()'s stack, so
// its slot must be released before open() returns.
int readSessionAnswer(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* answer = static_cast<SessionAnswer*>(data);
    answer->arrived = true;
    if (!readResponseCode(message, answer->code)) {
        return 0;
    }
    // Entering returns 0 at the end of the array, which ends the loop. Each entry has to be read
    // to its end before it can be left, hence the skip of values not wanted.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        const char* contents = nullptr;
        // Looks at the variant's inner signature without consuming it, so that the read below can
        // name the type that is really there.
        sd_bus_message_peek_type(message, nullptr, &contents);
        if (std::string_view(key) == "session_handle" && contents != nullptr &&
            (std::string_view(contents) == "s" || std::string_view(contents) == "o")) {
            const char* handle = nullptr;
            sd_bus_message_read(message, "v", contents, &handle);
            // Copied, because the handle points into the message and is good only as long as the
            // message is.
            answer->session = handle;
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    return 0;
}

}  // namespace

// sd-bus's callbacks, which pass the tap as their user data.
struct PortalShortcutSignals {
    // Reads just the session and the shortcut id that lead the signal's body; what follows them is
    // left unread.
    static int activated(sd_bus_message* message, void* tap, sd_bus_error*) {
        const char* session = nullptr;
        const char* id = nullptr;
        if (sd_bus_message_read(message, "os", &session, &id) >= 0) {
            static_cast<PortalShortcutTap*>(tap)->activated(session, id);
        }
        return 0;
    }
    // Collects the ids the portal says it bound. An unreadable Response leaves code 2 and no ids,
    // so bindAnswered() treats it as a denial.
    static int bound(sd_bus_message* message, void* tap, sd_bus_error*) {
        uint32_t code = 2;
        std::set<std::string> ids;
        if (readResponseCode(message, code)) {
            while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(message, "s", &key);
                // If the value is not an array of shortcuts, entering it fails and the entry is
                // skipped like one with another key.
                if (std::string_view(key) == "shortcuts" &&
                    sd_bus_message_enter_container(message, 'v', "a(sa{sv})") > 0 &&
                    sd_bus_message_enter_container(message, 'a', "(sa{sv})") > 0) {
                    while (sd_bus_message_enter_container(message, 'r', "sa{sv}") > 0) {
                        const char* id = nullptr;
                        sd_bus_message_read(message, "s", &id);
                        ids.insert(id);
                        // The shortcut's properties are not used, but they must be passed over
                        // before the struct can be left.
                        sd_bus_message_skip(message, "a{sv}");
                        sd_bus_message_exit_container(message);
                    }
                    // Leaves the array, then the variant around it; the dictionary entry is left
                    // below, on the path both branches share.
                    sd_bus_message_exit_container(message);
                    sd_bus_message_exit_container(message);
                } else {
                    sd_bus_message_skip(message, "v");
                }
                sd_bus_message_exit_container(message);
            }
        }
        auto* self = static_cast<PortalShortcutTap*>(tap);
        // The handlers may publish strokes, which calls the bus: never from inside its dispatch.
        self->loop_.post([weak = self->weak_from_this(), code, ids] {
            if (auto alive = weak.lock()) {
                alive->bindAnswered(code, ids);
            }
        });
        return 0;
    }
};

// The tap is owned by a shared_ptr before open() runs, since open() takes weak_from_this() for the
// watch. On failure the destructor releases whatever open() had acquired.
std::shared_ptr<PortalShortcutTap> PortalShortcutTap::connect(
    RunLoop& loop, std::string& why, std::chrono::milliseconds answerBound) {
    auto tap = std::shared_ptr<PortalShortcutTap>(new PortalShortcutTap(loop));
    return tap->open(why, answerBound) ? tap : nullptr;
}

PortalShortcutTap::~PortalShortcutTap() {
    watch_.cancel();
    // The session is empty when open() failed before getting one, and then there is nothing to
    // close.
    if (bus_ != nullptr && !session_.empty()) {
        // Closing the session releases its chords.
        sd_bus_call_method(bus_, kPortal, session_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, "");
    }
    // These calls accept null, so a tap that was only partly opened is torn down by the same
    // steps. The slots carry this tap as user data and must not outlive it.
    sd_bus_slot_unref(activatedSlot_);
    sd_bus_slot_unref(bindSlot_);
    sd_bus_flush_close_unref(bus_);
}

bool PortalShortcutTap::open(std::string& why, std::chrono::milliseconds answerBound) {
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        why = "no session bus answers, where the desktop's portal would";
        return false;
    }
    uint32_t version = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // A probe: the version's value is not looked at, only whether the property can be read.
    const int probed = sd_bus_get_property_trivial(bus_, kPortal, kPortalPath, kShortcuts,
                                                   "version", &error, 'u', &version);
    // Freeing also resets the error, which lets the CreateSession call below use it again.
    sd_bus_error_free(&error);
    if (probed < 0) {
        why = "the desktop's portal has no GlobalShortcuts (GNOME has it from version 48)";
        return false;
    }
    const std::string token = portalRequestToken(tokens_);
    SessionAnswer answer;
    sd_bus_slot* answerSlot = nullptr;
    // The token determines the path of the Response, so the match is in place before the call goes
    // out. Subscribing afterwards could miss a quick answer.
    const int called =
        sd_bus_match_signal(bus_, &answerSlot, kPortal, portalRequestPath(bus_, token).c_str(),
                            kPortalRequest, "Response", &readSessionAnswer, &answer) >= 0
            ? sd_bus_call_method(bus_, kPortal, kPortalPath, kShortcuts, "CreateSession", &error,
                                 nullptr, "a{sv}", 2, "handle_token", "s", token.c_str(),
                                 "session_handle_token", "s", token.c_str())
            : -1;
    sd_bus_error_free(&error);
    // The bound starts once CreateSession has returned, and so covers the wait for the Response,
    // not the call itself.
    const auto deadline = std::chrono::steady_clock::now() + answerBound;
    while (called >= 0 && !answer.arrived && std::chrono::steady_clock::now() < deadline) {
        // A result of 0 means nothing is pending, so the thread sleeps until the bus stirs, at
        // most 100000 microseconds. That is 0.1 s, by which the wait may overrun its deadline.
        if (sd_bus_process(bus_, nullptr) == 0) {
            sd_bus_wait(bus_, 100000);
        }
    }
    // Must come before `answer` goes out of scope: a late Response would otherwise be written into
    // it.
    sd_bus_slot_unref(answerSlot);
    if (called < 0 || !answer.arrived) {
        why = "the desktop's GlobalShortcuts portal did not open a session";
        return false;
    }
    if (answer.code != 0 || answer.session.empty()) {
        why = answer.code == 1 ? "the GlobalShortcuts portal's session was cancelled"
                               : "the GlobalShortcuts portal denied a session";
        return false;
    }
    session_ = answer.session;
    // Listening begins once session_ is known, because activated() compares each signal's session
    // with it.
    if (sd_bus_match_signal(bus_, &activatedSlot_, kPortal, kPortalPath, kShortcuts, "Activated",
                            &PortalShortcutSignals::activated, this) < 0) {
        why = "cannot listen for the GlobalShortcuts portal's signals";
        return false;
    }
    // The watch holds the tap weakly, so it does not keep the tap alive.
    watch_ =
        loop_.watch(sd_bus_get_fd(bus_), FdEvents::readable, [weak = weak_from_this()](FdEvents) {
            if (auto self = weak.lock()) {
                self->dispatch();
            }
        });
    return true;
}

// One call handles at most one message, so this drains them all. sd-bus may already have read
// several into its own queue, and for those the socket does not become readable again.
void PortalShortcutTap::dispatch() {
    while (bus_ != nullptr && sd_bus_process(bus_, nullptr) > 0) {
    }
}

void PortalShortcutTap::activated(const std::string& session, const std::string& id) {
    const auto found = registered_.find(id);
    if (session != session_ || found == registered_.end()) {
        return;
    }
    // Copied for the posted task, since a new binding may clear registered_ before that task runs.
    const KeyStroke stroke = found->second;
    // Whether the tap is installed and enabled is checked when the task runs, so a remove() or a
    // disabling in between still drops the stroke.
    loop_.post([weak = weak_from_this(), stroke] {
        auto alive = weak.lock();
        if (!alive || !alive->installed_ || !alive->enabled_ || !alive->handlers_.onKeyEvent) {
            return;
        }
        // The desktop has kept the chord from the focused window; a press is a tap here.
        alive->handlers_.onKeyEvent({KeyEventType::keyDown, stroke.keyCode, stroke.modifiers});
        // Checked again because the key down handler may have called remove(), which empties the
        // handlers.
        if (alive->handlers_.onKeyEvent) {
            alive->handlers_.onKeyEvent({KeyEventType::keyUp, stroke.keyCode, stroke.modifiers});
        }
    });
}

// The handlers are stored before apply(), which may report unavailable strokes through them before
// it returns.
bool PortalShortcutTap::install(KeyboardTapHandlers handlers) {
    handlers_ = std::move(handlers);
    installed_ = true;
    enabled_ = true;
    apply();
    return true;
}

// Leaves the binding and registered_ as they are; activations that still come are dropped by the
// checks in activated().
void PortalShortcutTap::remove() {
    installed_ = false;
    enabled_ = false;
    handlers_ = {};
}

void PortalShortcutTap::setEnabled(bool enabled) {
    if (installed_) {
        enabled_ = enabled;
    }
}

void PortalShortcutTap::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    // Compares the strokes themselves, so publishing an equal set does not send the portal another
    // request.
    const bool changed = *strokes.firstStrokes != *published_.firstStrokes;
    published_ = strokes;
    if (changed) {
        apply();
    }
}

std::optional<std::string> PortalShortcutTap::whyStrokeUnavailable(const KeyStroke& stroke) const {
    const auto found = reportedUnbound_.find(keyOf(stroke));
    return found != reportedUnbound_.end() ? std::optional(found->second) : std::nullopt;
}

std::set<std::pair<int64_t, uint64_t>> PortalShortcutTap::registeredStrokes() const {
    std::set<std::pair<int64_t, uint64_t>> strokes;
    for (const auto& [id, stroke] : registered_) {
        strokes.insert(keyOf(stroke));
    }
    return strokes;
}

void PortalShortcutTap::apply() {
    // A disabled tap keeps its binding and drops the activations: the portal cannot unbind.
    std::map<std::string, std::pair<KeyStroke, std::string>> wanted;
    for (const KeyStroke& stroke : *published_.firstStrokes) {
        const auto keycode = x11::xKeycodeOf(stroke.keyCode);
        // A stroke whose key has no X keycode or no symbol in the keymap gets no trigger and stays
        // out of the request.
        if (const auto symbol = keycode ? keymap_.symbolName(*keycode) : std::nullopt) {
            wanted.emplace(shortcutIdOf(stroke),
                           std::make_pair(stroke, portalTriggerOf(stroke, *symbol)));
        }
    }
    // The answer brings back ids alone, so the strokes behind them are kept here for
    // bindAnswered().
    asked_.clear();
    for (const auto& [id, wish] : wanted) {
        asked_.emplace(id, wish.first);
    }
    // Nothing is sent for an empty set. Clearing registered_ makes activations of earlier chords
    // fall away, and an answer still on its way finds asked_ empty and registers nothing.
    if (wanted.empty()) {
        registered_.clear();
        return;
    }
    Message call;
    const std::string token = portalRequestToken(tokens_);
    // Stops listening for the previous request, so that a Response arriving later for it is not
    // measured against the new asked_.
    sd_bus_slot_unref(bindSlot_);
    bindSlot_ = nullptr;
    bool sent =
        sd_bus_match_signal(bus_, &bindSlot_, kPortal, portalRequestPath(bus_, token).c_str(),
                            kPortalRequest, "Response", &PortalShortcutSignals::bound, this) >= 0 &&
        sd_bus_message_new_method_call(bus_, &call.value, kPortal, kPortalPath, kShortcuts,
                                       "BindShortcuts") >= 0 &&
        sd_bus_message_append(call.value, "o", session_.c_str()) >= 0 &&
        sd_bus_message_open_container(call.value, 'a', "(sa{sv})") >= 0;
    for (const auto& [id, wish] : wanted) {
        const std::string description = customShortcutName(wish.first, wish.second);
        // The first step that fails turns `sent` false and the later ones are skipped. The 2 is
        // the number of properties that follow the id.
        sent = sent && sd_bus_message_append(call.value, "(sa{sv})", id.c_str(), 2, "description",
                                             "s", description.c_str(), "preferred_trigger", "s",
                                             wish.second.c_str()) >= 0;
    }
    // Sent without waiting and without a reply handler: the outcome is taken from the Response
    // signal matched above.
    sent = sent && sd_bus_message_close_container(call.value) >= 0 &&
           sd_bus_message_append(call.value, "sa{sv}", "", 1, "handle_token", "s", token.c_str()) >=
               0 &&
           sd_bus_call_async(bus_, nullptr, call.value, nullptr, nullptr, 0) >= 0;
    // A request that could not be sent is handled as a denial at once, so onStrokeUnavailable may
    // run inside install() or publishSwallowableStrokes().
    if (!sent) {
        bindAnswered(2, {});
    }
    // The call may have read signals off the socket, which then is not readable again.
    loop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->dispatch();
        }
    });
}

void PortalShortcutTap::bindAnswered(uint32_t code, const std::set<std::string>& bound) {
    const char* why = code == 0   ? "the desktop's GlobalShortcuts portal did not bind it"
                      : code == 1 ? "its binding was cancelled in the desktop's shortcut dialog"
                                  : "the desktop's GlobalShortcuts portal denied its binding";
    // Each answer replaces the whole registration. With code 0, asked ids a, b and c, and bound
    // ids a and c, the result is a and c registered and b reported; with another code none is
    // registered.
    registered_.clear();
    std::vector<KeyStroke> unbound;
    for (const auto& [id, stroke] : asked_) {
        // The loop goes over what was asked, so an id the portal lists beyond that is ignored.
        // try_emplace succeeds only for a stroke not reported before, and keeps the first reason.
        if (code == 0 && bound.contains(id)) {
            registered_.emplace(id, stroke);
        } else if (reportedUnbound_.try_emplace(keyOf(stroke), why).second) {
            unbound.push_back(stroke);
        }
    }
    // Reported from a local list after the maps are complete, because a handler may publish new
    // strokes and so rewrite asked_.
    if (handlers_.onStrokeUnavailable) {
        for (const KeyStroke& stroke : unbound) {
            handlers_.onStrokeUnavailable(stroke);
        }
    }
}

}  // namespace orvex::gnome
