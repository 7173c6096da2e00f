// The earlier application's launchers: "launchertype" picks the trigger, and "launcherparams"
// holds the trigger's own keys.
#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyEntityReaders.h"
#include "persistence/LegacyPathResolver.h"
#include "persistence/LegacyValues.h"

namespace orvex {
namespace {

// Shared by an unknown launcher type, a sub-kind outside its range and a negative packed stroke.
constexpr const char* kInvalidTrigger = "Unsupported or invalid launcher trigger";
constexpr const char* kResolveApplication = "Could not resolve AppFSRef to application path";

// Why a trigger could not be converted.
struct Unconvertible {
    // Points at one of the constants above, so nothing has to be freed; the collector's record
    // keeps its own string.
    const char* reason;
};

// A packed stroke: the key code in the low 8 bits, the modifier flags in bits 16 to 31. Negative
// values lie outside the earlier format and make the trigger unconvertible.
struct PackedStroke {
    int64_t keycode;
    uint64_t modifiers;
};
std::optional<PackedStroke> unpackStroke(int64_t packed) {
    if (packed < 0) {
        return std::nullopt;
    }
    // For example, 0x120031 gives key code 0x31 (49) and modifiers 0x120000. Bits 8 to 15 and
    // everything above bit 31 are dropped.
    return PackedStroke{packed & 0xFF, static_cast<uint64_t>(packed) & 0xFFFF0000u};
}

// An absent first stroke is read as 0 and gives key code 0 without modifiers. A negative value in
// either stroke rejects the trigger.
std::variant<TriggerType, Unconvertible> readHotkey(const LegacyDictionary& params) {
    const auto first = unpackStroke(params.integer("launcherkeycode").value_or(0));
    const int64_t secondPacked = params.integer("launcherkeysecondcode").value_or(0);
    const auto second = unpackStroke(secondPacked);
    if (!first || !second) {
        return Unconvertible{kInvalidTrigger};
    }
    HotkeyTrigger hotkey;
    hotkey.keycode = first->keycode;
    hotkey.modifiers = first->modifiers;
    // The second stroke is unpacked even when absent, since 0 unpacks without failing. The packed
    // number therefore decides whether there is one; otherwise a single-stroke hotkey would gain a
    // second stroke with key code 0.
    if (secondPacked != 0) {
        hotkey.secondKeycode = second->keycode;
        hotkey.secondModifiers = second->modifiers;
    }
    // No key of the dictionary supplies this, so each converted hotkey gets the same timeout.
    hotkey.sequenceTimeout = 0.5;
    hotkey.releaseOnly = params.boolean("launcherkeyrelease").value_or(false);
    hotkey.repeatEnabled = params.boolean("launcherkeyrepeat").value_or(false);
    // Set only when present, because legacyFloat turns an absent number into 0 and would overwrite
    // the trigger's own default.
    if (const auto delay = params.real("launcherkeyrepeatdelay")) {
        hotkey.repeatDelay = legacyFloat(delay);
    }
    return TriggerType(hotkey);
}

// Both sub-kinds must be in range before anything is built. The time is copied as text without
// being parsed, with midnight for an absent one.
std::variant<TriggerType, Unconvertible> readDate(const LegacyDictionary& params) {
    const auto kind = params.kind("launcherdatetype", 0, 2);
    const auto overdue = params.kind("launcherdatewarnover", 0, 2);
    if (!kind || !overdue) {
        return Unconvertible{kInvalidTrigger};
    }
    DateTrigger date;
    date.kind = static_cast<DateTriggerKind>(*kind);
    date.overduePolicy = static_cast<DateOverduePolicy>(*overdue);
    const std::string* time = params.text("launcherdatetime");
    date.time = time ? *time : "00:00";
    // A missing array leaves `days` as constructed, while an array without a single integer sets
    // it to an empty list. Elements that are not integers are passed over.
    if (const PlistValue::Array* days = params.array("launcherdatedays")) {
        std::vector<int64_t> converted;
        for (const PlistValue& day : *days) {
            if (day.integer()) {
                converted.push_back(*day.integer());
            }
        }
        date.days = std::move(converted);
    }
    date.repeatMode = DateRepeatMode::none;
    return TriggerType(date);
}

// The event is checked before the path, so an entry with both wrong is reported as an invalid
// trigger and not as an unresolved application.
std::variant<TriggerType, Unconvertible> readApplication(const LegacyDictionary& params) {
    const auto event = params.kind("launcherapplicationtype", 0, 3);
    if (!event) {
        return Unconvertible{kInvalidTrigger};
    }
    const auto path = LegacyPathResolver::resolveApplicationPath(
        params.text("launcherapplicationapp"), params.data("launcherapplicationfsref"));
    if (!path) {
        return Unconvertible{kResolveApplication};
    }
    return TriggerType(ApplicationTrigger{static_cast<ApplicationEvent>(*event), *path});
}

// Only a bad event number rejects the trigger. Absent vendor, product, cookie and modifier numbers
// become 0, and a missing product name leaves the field as constructed.
std::variant<TriggerType, Unconvertible> readUsb(const LegacyDictionary& params) {
    const auto event = params.kind("launcherusbtype", 0, 1);
    if (!event) {
        return Unconvertible{kInvalidTrigger};
    }
    UsbTrigger usb;
    usb.event = static_cast<int32_t>(*event);
    usb.vendorID = params.integer("launcherusbvendorid").value_or(0);
    usb.productID = params.integer("launcherusbproductid").value_or(0);
    if (const std::string* name = params.text("launcherusbproductname")) {
        usb.productName = *name;
    }
    usb.cookie = params.integer("launcherusbcookie").value_or(0);
    // The stored number is signed; the cast keeps its bits, so -1 becomes a value with all 64 bits
    // set.
    usb.modifiers = static_cast<uint64_t>(params.integer("launcherusbmodifiers").value_or(0));
    // The value must really be a dictionary, since the map pointer is dereferenced without another
    // check.
    if (const PlistValue* dictionary = params.find("launcherusbparamsdict");
        dictionary && dictionary->dictionary()) {
        usb.params = *dictionary->toAnyCodable().mapValue();
    }
    return TriggerType(usb);
}

// A trigger whose only setting is a sub-kind number in [0, high].
template <class Trigger, class Kind>
std::variant<TriggerType, Unconvertible> readKindOnly(const LegacyDictionary& params,
                                                      const char* key, int64_t high) {
    const auto kind = params.kind(key, 0, high);
    if (!kind) {
        return Unconvertible{kInvalidTrigger};
    }
    Trigger trigger;
    // The trigger types differ in the member they store the number in and in its type, so the
    // choice has to be made at compile time; an ordinary `if` would have to compile all three
    // assignments for each type. System and network triggers take the last branch.
    if constexpr (std::is_same_v<Trigger, CalendarTrigger>) {
        trigger.kind = static_cast<int32_t>(*kind);
    } else if constexpr (std::is_same_v<Trigger, ContextTrigger>) {
        trigger.kind = static_cast<Kind>(*kind);
    } else {
        trigger.event = static_cast<Kind>(*kind);
    }
    return TriggerType(trigger);
}

// Maps the stored type number to its reader. The upper limits passed to readKindOnly are
// inclusive, so a system trigger accepts 0 to 3. A new case must return one of the two
// alternatives, as the caller tells success from failure by which one is held.
std::variant<TriggerType, Unconvertible> readTrigger(int64_t type, const LegacyDictionary& params) {
    switch (type) {
        case 0:
            return readHotkey(params);
        case 1:
            return readDate(params);
        case 2:
            return readApplication(params);
        case 3:
            return readKindOnly<SystemTrigger, SystemEventKind>(params, "launchersystemtype", 3);
        case 4:
            return readKindOnly<ContextTrigger, ContextTriggerKind>(params, "launchercontexttype",
                                                                    1);
        case 5:
            return readUsb(params);
        case 6:
            return readKindOnly<CalendarTrigger, int32_t>(params, "launchercalendartype", 2);
        case 7:
            return readKindOnly<NetworkTrigger, NetworkEventKind>(params, "launchernetworktype", 1);
        // Takes in negative numbers as well as those above 7.
        default:
            return Unconvertible{kInvalidTrigger};
    }
}

}  // namespace

// A launcher is nothing without its trigger, so a trigger that cannot be converted drops the whole
// launcher, with the trigger's own reason in the record.
std::optional<Launcher> LegacyEntityReaders::launcher(const PlistValue& entry,
                                                      LegacyMigrationCollector& collector) {
    const auto start =
        startLegacyEntity(entry, "launcher", "launcherID", "launchername", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    const LegacyDictionary& dictionary = start.dictionary;
    // An absent type counts as 0, a hotkey, like every absent number of the format.
    auto trigger = readTrigger(dictionary.integer("launchertype").value_or(0),
                               dictionary.dictionary("launcherparams"));
    // This has to come before the std::get below, which would throw if the variant held a failure.
    if (const auto* failed = std::get_if<Unconvertible>(&trigger)) {
        collector.skip({"launcher", start.name, failed->reason, start.id});
        return std::nullopt;
    }
    Launcher launcher;
    launcher.id = *start.id;
    launcher.name = start.name;
    launcher.trigger = std::get<TriggerType>(std::move(trigger));
    if (const std::string* rect = dictionary.text("launchereditorrect")) {
        launcher.editorRect = *rect;
    }
    return launcher;
}

}  // namespace orvex
