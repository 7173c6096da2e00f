/*
 * Keeps a set of global shortcuts in KDE's service equal to the strokes that should be live, and
 * turns the service's signals into key events. Each public change of state ends in apply(), which
 * compares the wanted actions with registered_ and makes only the calls that differ. Signals
 * arrive through the loop's watch on the bus, pass dispatch() and the static callbacks, and are
 * posted back to the loop before they reach a handler or cause new bus calls. Posted work holds
 * the tap weakly, so it does nothing once the tap is destroyed.
 */
#include "platform/linux/kde/KGlobalAccelTap.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <vector>

#include "platform/linux/kde/KdeShortcutKeys.h"

namespace orvex::kde {
namespace {

constexpr const char* kService = "org.kde.kglobalaccel";
constexpr const char* kPath = "/kglobalaccel";
constexpr const char* kInterface = "org.kde.KGlobalAccel";
constexpr const char* kComponentInterface = "org.kde.kglobalaccel.Component";
constexpr const char* kComponent = "orvex";
constexpr const char* kComponentName = "Orvex";
// setShortcut's flags: mark the action present (its shortcut is live) and take the keys given,
// never ones the service saved for the action in an earlier session.
constexpr uint32_t kSetPresentNoAutoloading = 2 | 4;

std::pair<int64_t, uint64_t> keyOf(const KeyStroke& stroke) {
    return {stroke.keyCode, stroke.modifiers};
}

// The action that carries a stroke: its name says which stroke, so that a signal is read back
// without a table.
std::string actionNameOf(const KeyStroke& stroke) {
    return "orvex-key " + std::to_string(stroke.keyCode) + " " + std::to_string(stroke.modifiers);
}

// The reverse of actionNameOf, and strict: %n stores how much was read, which must be the entire
// name. "orvex-key 12 256" reads 16 of 16 characters and gives key 12 with modifiers 256;
// "orvex-key 12 256x" reads 16 of 17 and gives nothing.
std::optional<KeyStroke> strokeOfAction(const std::string& action) {
    long long keyCode = 0;
    unsigned long long modifiers = 0;
    int consumed = 0;
    if (std::sscanf(action.c_str(), "orvex-key %lld %llu%n", &keyCode, &modifiers, &consumed) !=
            2 ||
        static_cast<size_t>(consumed) != action.size()) {
        return std::nullopt;
    }
    return KeyStroke{keyCode, modifiers};
}

// The action's identity as the service takes it: component, action, and their readable names.
int appendActionId(sd_bus_message* message, const std::string& action) {
    // The 4 is the array's length, which sd-bus reads before the strings, so it must match the
    // number of strings that follow.
    return sd_bus_message_append(message, "as", 4, kComponent, action.c_str(), kComponentName,
                                 action.c_str());
}

// Owns one reference to a message and drops it at scope end, also on early returns. A null value
// is fine, as unref ignores it; don't copy a filled one, or the reference would be dropped twice.
struct Message {
    sd_bus_message* value = nullptr;
    ~Message() { sd_bus_message_unref(value); }
};

}  // namespace

// sd-bus's callbacks, which pass the tap as their user data.
struct KGlobalAccelSignals {
    static int shortcut(sd_bus_message* message, void* tap, sd_bus_error*) {
        const char* component = nullptr;
        const char* action = nullptr;
        if (sd_bus_message_read(message, "ss", &component, &action) >= 0 &&
            std::string(component) == kComponent) {
            static_cast<KGlobalAccelTap*>(tap)->shortcutSignal(sd_bus_message_get_member(message),
                                                               action);
        }
        return 0;
    }
    // The bus sends this when a name changes hands; an empty new owner means that nobody holds the
    // name any more.
    static int ownerChanged(sd_bus_message* message, void* tap, sd_bus_error*) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 &&
            std::string(name) == kService) {
            static_cast<KGlobalAccelTap*>(tap)->ownerChanged(*newOwner != '\0');
        }
        return 0;
    }
};

// open() is kept out of the constructor because weak_from_this() works only once a shared_ptr owns
// the tap. When open() fails, the destructor releases whatever it had already set up.
std::shared_ptr<KGlobalAccelTap> KGlobalAccelTap::connect(RunLoop& loop) {
    auto tap = std::shared_ptr<KGlobalAccelTap>(new KGlobalAccelTap(loop));
    return tap->open() ? tap : nullptr;
}

KGlobalAccelTap::KGlobalAccelTap(RunLoop& loop) : loop_(loop) {}

KGlobalAccelTap::~KGlobalAccelTap() {
    // The service keeps an action's shortcut after its program ends: left behind, the chords
    // would stay taken from the applications.
    unregisterAll();
    // The watch ends before the bus closes, since it waits on the bus's descriptor. The actions
    // were removed above while calls could still be made.
    watch_.cancel();
    sd_bus_slot_unref(shortcutSlot_);
    sd_bus_slot_unref(ownerSlot_);
    sd_bus_flush_close_unref(bus_);
}

bool KGlobalAccelTap::open() {
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Message reply;
    int owned = 0;
    // The question goes to the bus itself, which answers whether the name has an owner without
    // starting the service.
    const bool present = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", &error,
                                            &reply.value, "s", kService) >= 0 &&
                         sd_bus_message_read(reply.value, "b", &owned) >= 0 && owned != 0;
    sd_bus_error_free(&error);
    if (!present ||
        sd_bus_match_signal(bus_, &shortcutSlot_, nullptr, nullptr, kComponentInterface, nullptr,
                            &KGlobalAccelSignals::shortcut, this) < 0 ||
        sd_bus_match_signal(bus_, &ownerSlot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged",
                            &KGlobalAccelSignals::ownerChanged, this) < 0) {
        return false;
    }
    // Done before the first apply(): leftovers are known by their names alone, so a later run
    // would remove this run's actions as well.
    removeLeftovers();
    std::weak_ptr<KGlobalAccelTap> weak = weak_from_this();
    // A strong pointer in the callback would keep the tap alive as long as the loop holds the
    // callback, and the destructor that cancels the watch would not run.
    watch_ = loop_.watch(sd_bus_get_fd(bus_), FdEvents::readable, [weak](FdEvents) {
        if (auto self = weak.lock()) {
            self->dispatch();
        }
    });
    return true;
}

void KGlobalAccelTap::dispatch() {
    // Cleared before processing, so that an apply() after this point can post another dispatch.
    dispatchPosted_ = false;
    while (bus_ != nullptr && sd_bus_process(bus_, nullptr) > 0) {
    }
}

void KGlobalAccelTap::shortcutSignal(const std::string& member, const std::string& action) {
    if (member != "globalShortcutPressed" && member != "globalShortcutReleased") {
        return;
    }
    const auto stroke = strokeOfAction(action);
    // A signal may still be queued for an action that apply() has since removed; it is dropped
    // here.
    if (!stroke || !registered_.contains(action)) {
        return;
    }
    const KeyEvent event{
        member == "globalShortcutPressed" ? KeyEventType::keyDown : KeyEventType::keyUp,
        stroke->keyCode, stroke->modifiers};
    // The handler may publish new strokes, which calls the bus: never from inside its dispatch.
    std::weak_ptr<KGlobalAccelTap> weak = weak_from_this();
    loop_.post([weak, event] {
        // The state is read when the posted call runs, not when the signal came: a remove() or
        // setEnabled(false) in between suppresses the event.
        auto alive = weak.lock();
        if (alive && alive->installed_ && alive->enabled_ && alive->handlers_.onKeyEvent) {
            // The service has already kept the key from the focused window.
            alive->handlers_.onKeyEvent(event);
        }
    });
}

void KGlobalAccelTap::ownerChanged(bool present) {
    std::weak_ptr<KGlobalAccelTap> weak = weak_from_this();
    // Posted because serviceChanged() can call apply(), which makes bus calls and must not run
    // inside the bus's dispatch.
    loop_.post([weak, present] {
        if (auto alive = weak.lock()) {
            alive->serviceChanged(present);
        }
    });
}

void KGlobalAccelTap::serviceChanged(bool present) {
    if (present == serviceUp_) {
        return;
    }
    serviceUp_ = present;
    // A service that comes back knows none of the actions of the one that went.
    registered_.clear();
    // Chords refused by the earlier service may be free now, so they are tried again, and reported
    // again if still taken.
    reportedTaken_.clear();
    if (present) {
        apply();
    }
    if (handlers_.onSessionChanged) {
        handlers_.onSessionChanged(
            present ? std::nullopt
                    : std::optional<std::string>("KDE's global shortcut service went away"));
    }
}

bool KGlobalAccelTap::install(KeyboardTapHandlers handlers) {
    handlers_ = std::move(handlers);
    installed_ = true;
    enabled_ = true;
    // Chords refused here are reported through onStrokeUnavailable before install() returns; the
    // result is true even then.
    apply();
    return true;
}

void KGlobalAccelTap::remove() {
    installed_ = false;
    enabled_ = false;
    handlers_ = {};
    // With installed_ false nothing is wanted, so this removes every registered action. The
    // handlers are already gone, so none is called.
    apply();
}

void KGlobalAccelTap::setEnabled(bool enabled) {
    if (!installed_) {
        return;
    }
    enabled_ = enabled;
    apply();
}

void KGlobalAccelTap::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    // Stored even while the tap is not installed, disabled or without its service; the apply()
    // that follows such a change registers the strokes.
    published_ = strokes;
    apply();
}

std::set<std::pair<int64_t, uint64_t>> KGlobalAccelTap::registeredStrokes() const {
    std::set<std::pair<int64_t, uint64_t>> strokes;
    for (const auto& [action, stroke] : registered_) {
        strokes.insert(keyOf(stroke));
    }
    return strokes;
}

// Brings the service in line with the current state. With A and B wanted and B and C registered, C
// is removed, B is left alone and A is added. A repeated call with nothing changed registers
// nothing anew.
void KGlobalAccelTap::apply() {
    if (bus_ == nullptr || !serviceUp_) {
        return;
    }
    std::map<std::string, std::pair<KeyStroke, int32_t>> wanted;
    if (installed_ && enabled_) {
        for (const KeyStroke& stroke : *published_.firstStrokes) {
            // A stroke without a Qt key cannot be a shortcut; it is passed over and not reported
            // as taken.
            if (const auto qtKey = qtShortcutKeyOf(stroke, keymap_)) {
                wanted.emplace(actionNameOf(stroke), std::make_pair(stroke, *qtKey));
            }
        }
    }
    // Removal comes before registration, so that a chord given up here is free when a new action
    // asks for it.
    for (auto it = registered_.begin(); it != registered_.end();) {
        if (!wanted.contains(it->first)) {
            unregisterAction(it->first);
            it = registered_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<KeyStroke> taken;
    for (const auto& [action, wish] : wanted) {
        const auto& [stroke, qtKey] = wish;
        // A refused stroke stays in reportedTaken_ and is not asked for again until
        // serviceChanged() clears the set.
        if (registered_.contains(action) || reportedTaken_.contains(keyOf(stroke))) {
            continue;
        }
        if (registerAction(action, qtKey)) {
            registered_.emplace(action, stroke);
        } else {
            reportedTaken_.insert(keyOf(stroke));
            taken.push_back(stroke);
        }
    }
    // The calls above may have read signals off the socket, which then is not readable again.
    if (!dispatchPosted_) {
        // One pending dispatch is enough for several apply() calls, since it reads until nothing
        // is left.
        dispatchPosted_ = true;
        std::weak_ptr<KGlobalAccelTap> weak = weak_from_this();
        loop_.post([weak] {
            if (auto self = weak.lock()) {
                self->dispatch();
            }
        });
    }
    // Reported last, once registered_ and reportedTaken_ are up to date, because a handler may
    // publish strokes and so enter apply() again.
    if (handlers_.onStrokeUnavailable) {
        for (const KeyStroke& stroke : taken) {
            handlers_.onStrokeUnavailable(stroke);
        }
    }
}

bool KGlobalAccelTap::registerAction(const std::string& action, int32_t qtKey) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Message call;
    Message reply;
    // Two calls are needed: doRegister makes the action known, setShortcut gives it the key. A
    // failed step skips the rest through the && chain, so the reply is read only if there is one.
    bool set = sd_bus_message_new_method_call(bus_, &call.value, kService, kPath, kInterface,
                                              "doRegister") >= 0 &&
               appendActionId(call.value, action) >= 0 &&
               sd_bus_call(bus_, call.value, 0, &error, nullptr) >= 0;
    sd_bus_error_free(&error);
    Message setCall;
    set = set &&
          sd_bus_message_new_method_call(bus_, &setCall.value, kService, kPath, kInterface,
                                         "setShortcut") >= 0 &&
          appendActionId(setCall.value, action) >= 0 &&
          sd_bus_message_append(setCall.value, "ai", 1, qtKey) >= 0 &&
          sd_bus_message_append(setCall.value, "u", kSetPresentNoAutoloading) >= 0 &&
          sd_bus_call(bus_, setCall.value, 0, &error, &reply.value) >= 0;
    sd_bus_error_free(&error);
    // The service answers with the keys it gave the action: none (a 0) when another component
    // holds the chord.
    const void* keys = nullptr;
    size_t size = 0;
    // The size is in bytes: one key of 4 bytes, equal to the key asked for, is the only answer
    // that counts as success.
    set = set && sd_bus_message_read_array(reply.value, 'i', &keys, &size) >= 0 &&
          size == sizeof(int32_t) && *static_cast<const int32_t*>(keys) == qtKey;
    // doRegister may have succeeded although the key was refused, so the action is taken out
    // again.
    if (!set) {
        unregisterAction(action);
    }
    return set;
}

void KGlobalAccelTap::removeLeftovers() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    Message component;
    Message names;
    // This will point into the component message, which therefore has to outlive the shortcutNames
    // call.
    const char* path = nullptr;
    // No component yet is the usual answer, an error.
    const bool found = sd_bus_call_method(bus_, kService, kPath, kInterface, "getComponent", &error,
                                          &component.value, "s", kComponent) >= 0 &&
                       sd_bus_message_read(component.value, "o", &path) >= 0 &&
                       sd_bus_call_method(bus_, kService, path, kComponentInterface,
                                          "shortcutNames", &error, &names.value, "") >= 0;
    sd_bus_error_free(&error);
    if (!found || sd_bus_message_enter_container(names.value, 'a', "s") < 0) {
        return;
    }
    std::vector<std::string> leftovers;
    const char* name = nullptr;
    while (sd_bus_message_read_basic(names.value, 's', &name) > 0) {
        // Only names that read back as strokes are removed; other actions of the component stay.
        if (strokeOfAction(name)) {
            leftovers.emplace_back(name);
        }
    }
    for (const std::string& action : leftovers) {
        unregisterAction(action);
    }
}

// An error reply counts as no answer too; the content of a good reply is not looked at.
bool KGlobalAccelTap::unregisterAction(const std::string& action) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const bool answered =
        sd_bus_call_method(bus_, kService, kPath, kInterface, "unregister", &error, nullptr, "ss",
                           kComponent, action.c_str()) >= 0;
    sd_bus_error_free(&error);
    return answered;
}

void KGlobalAccelTap::unregisterAll() {
    // The bus is null when open() could not connect, and the destructor still comes through here.
    if (bus_ == nullptr || !serviceUp_) {
        return;
    }
    for (const auto& [action, stroke] : registered_) {
        if (!unregisterAction(action)) {
            break;  // the service is gone, and the actions with it
        }
    }
    registered_.clear();
}

}  // namespace orvex::kde
