#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "model/AnyCodable.h"
#include "model/DateTrigger.h"
#include "model/HotkeyTrigger.h"

namespace orvex {

// Event kinds keep unknown raw numbers for the same reason as the date enumerations.
enum class ApplicationEvent : int32_t {
    launched = 0,
    quit = 1,
    becameFrontmost = 2,
    stoppedBeingFrontmost = 3,
};
enum class SystemEventKind : int32_t { atLogin = 0, willSleep = 1, didWake = 2, willShutdown = 3 };
enum class NetworkEventKind : int32_t { connected = 0, disconnected = 1 };
// Both variants fire alike whenever a context becomes active; the editor tells them apart.
enum class ContextTriggerKind : int32_t { anyContext = 0, ownContext = 1 };

// An application was launched, quit, or became or stopped being frontmost.
struct ApplicationTrigger {
    ApplicationEvent event = ApplicationEvent::launched;
    std::string applicationPath{};

    bool operator==(const ApplicationTrigger&) const = default;
};

struct SystemTrigger {
    SystemEventKind event = SystemEventKind::atLogin;

    bool operator==(const SystemTrigger&) const = default;
};

struct ContextTrigger {
    ContextTriggerKind kind = ContextTriggerKind::anyContext;

    bool operator==(const ContextTrigger&) const = default;
};

// A USB device was attached or removed. Kept so that documents carrying one survive; the engine
// never fires it.
struct UsbTrigger {
    int32_t event = 0;
    int64_t vendorID = 0;
    int64_t productID = 0;
    std::string productName{};
    int64_t cookie = 0;
    uint64_t modifiers = 0;
    Parameters params{};

    bool operator==(const UsbTrigger&) const = default;
};

// A calendar change; kept like UsbTrigger and never fired.
struct CalendarTrigger {
    int32_t kind = 0;

    bool operator==(const CalendarTrigger&) const = default;
};

struct NetworkTrigger {
    NetworkEventKind event = NetworkEventKind::connected;

    bool operator==(const NetworkTrigger&) const = default;
};

// What fires a launcher. The alternatives stand in the order of TriggerKind.
using TriggerType = std::variant<HotkeyTrigger, DateTrigger, ApplicationTrigger, SystemTrigger,
                                 ContextTrigger, UsbTrigger, CalendarTrigger, NetworkTrigger>;

enum class TriggerKind { hotkey, date, application, system, context, usb, calendar, network };

inline TriggerKind triggerKind(const TriggerType& trigger) {
    return static_cast<TriggerKind>(trigger.index());
}

// The word that names a trigger kind in the document ("hotkey", "date", ...).
std::string_view triggerKindName(TriggerKind kind);

}  // namespace orvex
