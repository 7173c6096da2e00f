#include "model/DocumentCodec.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <tuple>
#include <type_traits>

#include "base/DateFormats.h"
#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/InstalledSkillRecord.h"
#include "model/Skill.h"
#include "model/SkillManifest.h"

namespace orvex {

using nlohmann::json;

DocumentDecodingError::DocumentDecodingError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

namespace {

// The version written into every document; readers accept any version and rely on the
// absent-member defaults for older files.
constexpr int kFormatVersion = 1;

// ---------------------------------------------------------------------------------------------
// Paths and failures

std::string memberPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string elementPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string describe(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "an integer";
        case json::value_t::number_float:
            return "a number with a fraction";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

[[noreturn]] void fail(const std::string& path, std::string problem) {
    throw DocumentDecodingError(path, std::move(problem));
}

[[noreturn]] void wrongType(const json& value, const std::string& path, std::string_view want) {
    fail(path, "expected " + std::string(want) + ", found " + describe(value));
}

// ---------------------------------------------------------------------------------------------
// Scalars

std::string readString(const json& value, const std::string& path) {
    if (!value.is_string()) {
        wrongType(value, path, "a string");
    }
    return value.get<std::string>();
}

bool readBool(const json& value, const std::string& path) {
    if (!value.is_boolean()) {
        wrongType(value, path, "a boolean");
    }
    return value.get<bool>();
}

// Integers of any width are read through this, then range-checked.
template <class Int>
Int readInteger(const json& value, const std::string& path, std::string_view want) {
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
            fail(path, "expected " + std::string(want) + ", found an integer out of range");
        }
        return static_cast<Int>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<int64_t>();
        if constexpr (std::is_unsigned_v<Int>) {
            if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<Int>::max()) {
                fail(path, "expected " + std::string(want) + ", found an integer out of range");
            }
        } else {
            if (number < std::numeric_limits<Int>::min() ||
                number > std::numeric_limits<Int>::max()) {
                fail(path, "expected " + std::string(want) + ", found an integer out of range");
            }
        }
        return static_cast<Int>(number);
    }
    wrongType(value, path, want);
}

int64_t readInt64(const json& value, const std::string& path) {
    return readInteger<int64_t>(value, path, "an integer");
}
uint64_t readUInt64(const json& value, const std::string& path) {
    return readInteger<uint64_t>(value, path, "an unsigned integer");
}
int32_t readInt32(const json& value, const std::string& path) {
    return readInteger<int32_t>(value, path, "a 32-bit integer");
}
EntityID readEntityID(const json& value, const std::string& path) {
    return readInteger<EntityID>(value, path, "an unsigned 32-bit integer");
}
uint16_t readPort(const json& value, const std::string& path) {
    return readInteger<uint16_t>(value, path, "a port number from 0 to 65535");
}

double readDouble(const json& value, const std::string& path) {
    if (!value.is_number()) {
        wrongType(value, path, "a number");
    }
    return value.get<double>();
}

float readFloat(const json& value, const std::string& path) {
    double number = readDouble(value, path);
    if (number > std::numeric_limits<float>::max() || number < -std::numeric_limits<float>::max()) {
        fail(path, "expected a number, found one out of range");
    }
    return static_cast<float>(number);
}

// A 32-bit float written as the shortest decimal that reads back as the same float, so that a
// stored 0.1 looks like 0.1 in the file rather than 0.10000000149011612.
json writeFloat(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

template <class Enum>
Enum readRawEnum(const json& value, const std::string& path) {
    return static_cast<Enum>(readInteger<std::underlying_type_t<Enum>>(
        value, path, "an integer of the enumeration's range"));
}

template <class Enum>
json writeRawEnum(Enum value) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<Enum>>(value));
}

// ---------------------------------------------------------------------------------------------
// Base64, for image bytes

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size()) {
            chunk |= uint32_t{bytes[i + 1]} << 8;
        }
        if (i + 2 < bytes.size()) {
            chunk |= bytes[i + 2];
        }
        text += kBase64[(chunk >> 18) & 0x3F];
        text += kBase64[(chunk >> 12) & 0x3F];
        text += i + 1 < bytes.size() ? kBase64[(chunk >> 6) & 0x3F] : '=';
        text += i + 2 < bytes.size() ? kBase64[chunk & 0x3F] : '=';
    }
    return text;
}

std::vector<uint8_t> readBase64(const json& value, const std::string& path) {
    std::string text = readString(value, path);
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    if (text.size() % 4 == 1) {
        fail(path, "expected base64 text, found text of an impossible length");
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int d = digit(c);
        if (d < 0) {
            fail(path, "expected base64 text, found a character outside its alphabet");
        }
        buffer = (buffer << 6) | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Objects

// Reads the members of one JSON object. Absent and null members leave the target as it is,
// which holds the model's default.
class ObjectReader {
  public:
    ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            wrongType(value_, path_, "an object");
        }
    }

    const std::string& path() const { return path_; }

    template <class T, class Read>
    void optional(std::string_view key, T& target, Read read) const {
        auto found = value_.find(key);
        if (found != value_.end() && !found->is_null()) {
            target = read(*found, memberPath(path_, key));
        }
    }

    template <class Read>
    auto required(std::string_view key, Read read) const {
        auto found = value_.find(key);
        if (found == value_.end() || found->is_null()) {
            fail(memberPath(path_, key), "required member is missing");
        }
        return read(*found, memberPath(path_, key));
    }

  private:
    const json& value_;
    std::string path_;
};

template <class Read>
auto arrayOf(Read read) {
    return [read](const json& value, const std::string& path) {
        if (!value.is_array()) {
            wrongType(value, path, "an array");
        }
        std::vector<decltype(read(value, path))> items;
        items.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            items.push_back(read(value[i], elementPath(path, i)));
        }
        return items;
    };
}

template <class T, class Write>
json writeArray(const std::vector<T>& items, Write write) {
    json array = json::array();
    for (const auto& item : items) {
        array.push_back(write(item));
    }
    return array;
}

// ---------------------------------------------------------------------------------------------
// AnyCodable

json writeAny(const AnyCodable& value);

json writeParameters(const Parameters& params) {
    json object = json::object();
    for (const auto& [key, item] : params) {
        object[key] = writeAny(item);
    }
    return object;
}

json writeAny(const AnyCodable& value) {
    switch (value.kind()) {
        case AnyCodable::Kind::null:
            return nullptr;
        case AnyCodable::Kind::boolean:
            return *value.boolValue();
        case AnyCodable::Kind::integer:
            return *value.intValue();
        case AnyCodable::Kind::number:
            return *value.doubleValue();
        case AnyCodable::Kind::string:
            return *value.stringValue();
        case AnyCodable::Kind::array: {
            json array = json::array();
            for (const auto& item : *value.arrayValue()) {
                array.push_back(writeAny(item));
            }
            return array;
        }
        case AnyCodable::Kind::map:
            return writeParameters(*value.mapValue());
    }
    return nullptr;
}

AnyCodable readAny(const json& value, const std::string& path) {
    switch (value.type()) {
        case json::value_t::null:
            return nullptr;
        case json::value_t::boolean:
            return value.get<bool>();
        case json::value_t::number_integer:
            return value.get<int64_t>();
        case json::value_t::number_unsigned: {
            auto number = value.get<uint64_t>();
            // Beyond the signed range an integer can only be kept as a number.
            if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return static_cast<double>(number);
            }
            return static_cast<int64_t>(number);
        }
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::array: {
            AnyCodable::Array items;
            items.reserve(value.size());
            for (size_t i = 0; i < value.size(); ++i) {
                items.push_back(readAny(value[i], elementPath(path, i)));
            }
            return items;
        }
        case json::value_t::object: {
            Parameters map;
            for (const auto& [key, item] : value.items()) {
                map.emplace(key, readAny(item, memberPath(path, key)));
            }
            return map;
        }
        default:
            fail(path, "expected a JSON value, found " + describe(value));
    }
}

Parameters readParameters(const json& value, const std::string& path) {
    if (!value.is_object()) {
        wrongType(value, path, "an object");
    }
    return std::move(*readAny(value, path).mapValue());
}

// ---------------------------------------------------------------------------------------------
// References and shortcuts

json writeReference(EntityID id, bool isEnabled) {
    return json{{"id", id}, {"isEnabled", isEnabled}};
}

template <class Reference>
Reference readReference(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Reference reference;
    reference.id = object.required("id", readEntityID);
    object.optional("isEnabled", reference.isEnabled, readBool);
    return reference;
}

json writeActionReference(const ActionReference& reference) {
    json object = writeReference(reference.id, reference.isEnabled);
    if (reference.repeat) {
        object["repeat"] = {{"count", reference.repeat->count},
                            {"delay", writeFloat(reference.repeat->delay)}};
    }
    if (reference.completion) {
        object["completion"] = {{"onSuccess", writeRawEnum(reference.completion->onSuccess)},
                                {"onFailure", writeRawEnum(reference.completion->onFailure)},
                                {"delay", writeFloat(reference.completion->delay)}};
    }
    return object;
}

ActionReference readActionReference(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    ActionReference reference;
    reference.id = object.required("id", readEntityID);
    object.optional("isEnabled", reference.isEnabled, readBool);
    object.optional("repeat", reference.repeat, [](const json& v, const std::string& p) {
        ObjectReader repeat(v, p);
        StepRepeat result;
        repeat.optional("count", result.count, readInt64);
        repeat.optional("delay", result.delay, readFloat);
        return result;
    });
    object.optional("completion", reference.completion, [](const json& v, const std::string& p) {
        ObjectReader completion(v, p);
        StepCompletion result;
        completion.optional("onSuccess", result.onSuccess, readRawEnum<StepPolicy>);
        completion.optional("onFailure", result.onFailure, readRawEnum<StepPolicy>);
        completion.optional("delay", result.delay, readFloat);
        return result;
    });
    return reference;
}

json writeReferences(const std::vector<LauncherReference>& references) {
    json array = json::array();
    for (const auto& reference : references) {
        array.push_back(writeReference(reference.id, reference.isEnabled));
    }
    return array;
}

json writeReferences(const std::vector<ContextReference>& references) {
    json array = json::array();
    for (const auto& reference : references) {
        array.push_back(writeReference(reference.id, reference.isEnabled));
    }
    return array;
}

json writeShortcut(const Shortcut& shortcut) {
    json actions = json::array();
    for (const auto& reference : shortcut.actions) {
        actions.push_back(writeActionReference(reference));
    }
    json object = {
        {"id", shortcut.id},
        {"name", shortcut.name},
        {"isActive", shortcut.isActive},
        {"actions", std::move(actions)},
        {"launchers", writeReferences(shortcut.launchers)},
        {"contexts", writeReferences(shortcut.contexts)},
        {"editorRect", shortcut.editorRect},
        {"repeatCount", shortcut.repeatCount},
        {"repeatPause", writeFloat(shortcut.repeatPause)},
        {"creatorNote",
         {{"text", shortcut.creatorNote.text},
          {"author", shortcut.creatorNote.author},
          {"source", shortcut.creatorNote.source}}},
    };
    if (shortcut.iconData) {
        object["iconData"] = encodeBase64(*shortcut.iconData);
    }
    return object;
}

Shortcut readShortcut(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Shortcut shortcut;
    shortcut.id = object.required("id", readEntityID);
    object.optional("name", shortcut.name, readString);
    object.optional("isActive", shortcut.isActive, readBool);
    object.optional("iconData", shortcut.iconData, readBase64);
    object.optional("actions", shortcut.actions, arrayOf(readActionReference));
    object.optional("launchers", shortcut.launchers, arrayOf(readReference<LauncherReference>));
    object.optional("contexts", shortcut.contexts, arrayOf(readReference<ContextReference>));
    object.optional("editorRect", shortcut.editorRect, readString);
    object.optional("repeatCount", shortcut.repeatCount, readInt64);
    object.optional("repeatPause", shortcut.repeatPause, readFloat);
    object.optional("creatorNote", shortcut.creatorNote, [](const json& v, const std::string& p) {
        ObjectReader note(v, p);
        ShortcutCreatorNote result;
        note.optional("text", result.text, readString);
        note.optional("author", result.author, readString);
        note.optional("source", result.source, readString);
        return result;
    });
    return shortcut;
}

// ---------------------------------------------------------------------------------------------
// Actions

json writeAction(const Action& action) {
    return {
        {"id", action.id},
        {"name", action.name},
        {"pluginClass", action.pluginClass},
        {"params", writeParameters(action.params)},
        {"editorRect", action.editorRect},
    };
}

Action readAction(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Action action;
    action.id = object.required("id", readEntityID);
    object.optional("name", action.name, readString);
    object.optional("pluginClass", action.pluginClass, readString);
    object.optional("params", action.params, readParameters);
    object.optional("editorRect", action.editorRect, readString);
    return action;
}

// ---------------------------------------------------------------------------------------------
// Launchers and their triggers

json writeStroke(const HotkeyStroke& stroke) {
    return {{"keycode", stroke.keycode}, {"modifiers", stroke.modifiers}};
}

HotkeyStroke readStroke(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    HotkeyStroke stroke;
    stroke.keycode = object.required("keycode", readInt64);
    object.optional("modifiers", stroke.modifiers, readUInt64);
    return stroke;
}

void writeTriggerMembers(const HotkeyTrigger& trigger, json& object) {
    object["keycode"] = trigger.keycode;
    object["modifiers"] = trigger.modifiers;
    if (trigger.secondKeycode) {
        object["secondKeycode"] = *trigger.secondKeycode;
    }
    if (trigger.secondModifiers) {
        object["secondModifiers"] = *trigger.secondModifiers;
    }
    json strokes = json::array();
    for (const auto& stroke : trigger.sequenceStrokes) {
        strokes.push_back(writeStroke(stroke));
    }
    object["sequenceStrokes"] = std::move(strokes);
    object["sequenceTimeout"] = trigger.sequenceTimeout;
    if (trigger.holdDuration) {
        object["holdDuration"] = writeFloat(*trigger.holdDuration);
    }
    object["releaseOnly"] = trigger.releaseOnly;
    object["repeatEnabled"] = trigger.repeatEnabled;
    if (trigger.repeatDelay) {
        object["repeatDelay"] = writeFloat(*trigger.repeatDelay);
    }
}

void readTriggerMembers(const ObjectReader& object, HotkeyTrigger& trigger) {
    trigger.keycode = object.required("keycode", readInt64);
    object.optional("modifiers", trigger.modifiers, readUInt64);
    object.optional("secondKeycode", trigger.secondKeycode, readInt64);
    object.optional("secondModifiers", trigger.secondModifiers, readUInt64);
    object.optional("sequenceStrokes", trigger.sequenceStrokes, arrayOf(readStroke));
    object.optional("sequenceTimeout", trigger.sequenceTimeout, readDouble);
    object.optional("holdDuration", trigger.holdDuration, readFloat);
    object.optional("releaseOnly", trigger.releaseOnly, readBool);
    object.optional("repeatEnabled", trigger.repeatEnabled, readBool);
    object.optional("repeatDelay", trigger.repeatDelay, readFloat);
}

void writeTriggerMembers(const DateTrigger& trigger, json& object) {
    object["kind"] = writeRawEnum(trigger.kind);
    object["time"] = trigger.time;
    if (trigger.days) {
        object["days"] = *trigger.days;
    }
    object["overduePolicy"] = writeRawEnum(trigger.overduePolicy);
    object["repeatMode"] = writeRawEnum(trigger.repeatMode);
    if (trigger.repeatCount) {
        object["repeatCount"] = *trigger.repeatCount;
    }
    if (trigger.repeatInterval) {
        object["repeatInterval"] = *trigger.repeatInterval;
    }
}

void readTriggerMembers(const ObjectReader& object, DateTrigger& trigger) {
    object.optional("kind", trigger.kind, readRawEnum<DateTriggerKind>);
    object.optional("time", trigger.time, readString);
    object.optional("days", trigger.days, arrayOf(readInt64));
    object.optional("overduePolicy", trigger.overduePolicy, readRawEnum<DateOverduePolicy>);
    object.optional("repeatMode", trigger.repeatMode, readRawEnum<DateRepeatMode>);
    object.optional("repeatCount", trigger.repeatCount, readInt64);
    object.optional("repeatInterval", trigger.repeatInterval, readString);
}

void writeTriggerMembers(const ApplicationTrigger& trigger, json& object) {
    object["event"] = writeRawEnum(trigger.event);
    object["applicationPath"] = trigger.applicationPath;
}

void readTriggerMembers(const ObjectReader& object, ApplicationTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<ApplicationEvent>);
    object.optional("applicationPath", trigger.applicationPath, readString);
}

void writeTriggerMembers(const SystemTrigger& trigger, json& object) {
    object["event"] = writeRawEnum(trigger.event);
}

void readTriggerMembers(const ObjectReader& object, SystemTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<SystemEventKind>);
}

void writeTriggerMembers(const ContextTrigger& trigger, json& object) {
    object["kind"] = writeRawEnum(trigger.kind);
}

void readTriggerMembers(const ObjectReader& object, ContextTrigger& trigger) {
    object.optional("kind", trigger.kind, readRawEnum<ContextTriggerKind>);
}

void writeTriggerMembers(const UsbTrigger& trigger, json& object) {
    object["event"] = trigger.event;
    object["vendorID"] = trigger.vendorID;
    object["productID"] = trigger.productID;
    object["productName"] = trigger.productName;
    object["cookie"] = trigger.cookie;
    object["modifiers"] = trigger.modifiers;
    object["params"] = writeParameters(trigger.params);
}

void readTriggerMembers(const ObjectReader& object, UsbTrigger& trigger) {
    object.optional("event", trigger.event, readInt32);
    object.optional("vendorID", trigger.vendorID, readInt64);
    object.optional("productID", trigger.productID, readInt64);
    object.optional("productName", trigger.productName, readString);
    object.optional("cookie", trigger.cookie, readInt64);
    object.optional("modifiers", trigger.modifiers, readUInt64);
    object.optional("params", trigger.params, readParameters);
}

void writeTriggerMembers(const CalendarTrigger& trigger, json& object) {
    object["kind"] = trigger.kind;
}

void readTriggerMembers(const ObjectReader& object, CalendarTrigger& trigger) {
    object.optional("kind", trigger.kind, readInt32);
}

void writeTriggerMembers(const NetworkTrigger& trigger, json& object) {
    object["event"] = writeRawEnum(trigger.event);
}

void readTriggerMembers(const ObjectReader& object, NetworkTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<NetworkEventKind>);
}

json writeTrigger(const TriggerType& trigger) {
    json object = {{"type", std::string(triggerKindName(triggerKind(trigger)))}};
    std::visit([&object](const auto& payload) { writeTriggerMembers(payload, object); }, trigger);
    return object;
}

// Builds the alternative at `index` of TriggerType and reads its members.
template <size_t Index = 0>
TriggerType readTriggerPayload(size_t index, const ObjectReader& object) {
    if constexpr (Index < std::variant_size_v<TriggerType>) {
        if (index == Index) {
            std::variant_alternative_t<Index, TriggerType> payload;
            readTriggerMembers(object, payload);
            return payload;
        }
        return readTriggerPayload<Index + 1>(index, object);
    } else {
        return HotkeyTrigger{};
    }
}

TriggerType readTrigger(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    std::string type = object.required("type", readString);
    for (size_t index = 0; index < std::variant_size_v<TriggerType>; ++index) {
        if (triggerKindName(static_cast<TriggerKind>(index)) == type) {
            return readTriggerPayload(index, object);
        }
    }
    fail(memberPath(path, "type"), "unknown trigger type");
}

json writeLauncher(const Launcher& launcher) {
    return {
        {"id", launcher.id},
        {"name", launcher.name},
        {"trigger", writeTrigger(launcher.trigger)},
        {"editorRect", launcher.editorRect},
    };
}

Launcher readLauncher(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Launcher launcher;
    launcher.id = object.required("id", readEntityID);
    object.optional("name", launcher.name, readString);
    launcher.trigger = object.required("trigger", readTrigger);
    object.optional("editorRect", launcher.editorRect, readString);
    return launcher;
}

// ---------------------------------------------------------------------------------------------
// Contexts, menus, palettes

json writeContext(const Context& context) {
    json rules = json::array();
    for (const auto& rule : context.rules) {
        json object = {
            {"kind", writeRawEnum(rule.kind)},
            {"isEnabled", rule.isEnabled},
            {"keySpecific", rule.keySpecific},
        };
        if (rule.params) {
            object["params"] = writeParameters(*rule.params);
        }
        rules.push_back(std::move(object));
    }
    return {
        {"id", context.id},
        {"name", context.name},
        {"condition", writeRawEnum(context.condition)},
        {"applicationPath", context.applicationPath},
        {"rules", std::move(rules)},
        {"editorRect", context.editorRect},
    };
}

ContextRule readContextRule(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    ContextRule rule;
    object.optional("kind", rule.kind, readRawEnum<ContextRuleKind>);
    object.optional("isEnabled", rule.isEnabled, readBool);
    object.optional("keySpecific", rule.keySpecific, readBool);
    object.optional("params", rule.params, readParameters);
    return rule;
}

Context readContext(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Context context;
    context.id = object.required("id", readEntityID);
    object.optional("name", context.name, readString);
    object.optional("condition", context.condition, readRawEnum<ContextCondition>);
    object.optional("applicationPath", context.applicationPath, readString);
    object.optional("rules", context.rules, arrayOf(readContextRule));
    object.optional("editorRect", context.editorRect, readString);
    return context;
}

json writeMenu(const OXMenu& menu) {
    json items = json::array();
    for (const auto& item : menu.items) {
        items.push_back({
            {"kind", writeRawEnum(item.kind)},
            {"isShown", item.isShown},
            {"targetID", item.targetID},
            {"separatorLabel", item.separatorLabel},
            {"params", writeParameters(item.params)},
        });
    }
    json object = {
        {"id", menu.id},
        {"name", menu.name},
        {"showsName", menu.showsName},
        {"imageIsTemplate", menu.imageIsTemplate},
        {"items", std::move(items)},
        {"contexts", writeReferences(menu.contexts)},
        {"launchers", writeReferences(menu.launchers)},
        {"editorRect", menu.editorRect},
        {"isMainMenu", menu.isMainMenu},
    };
    if (menu.iconData) {
        object["iconData"] = encodeBase64(*menu.iconData);
    }
    return object;
}

MenuItem readMenuItem(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    MenuItem item;
    object.optional("kind", item.kind, readRawEnum<MenuItemKind>);
    object.optional("isShown", item.isShown, readBool);
    object.optional("targetID", item.targetID, readEntityID);
    object.optional("separatorLabel", item.separatorLabel, readString);
    object.optional("params", item.params, readParameters);
    return item;
}

OXMenu readMenu(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    OXMenu menu;
    menu.id = object.required("id", readEntityID);
    object.optional("name", menu.name, readString);
    object.optional("showsName", menu.showsName, readBool);
    object.optional("imageIsTemplate", menu.imageIsTemplate, readBool);
    object.optional("iconData", menu.iconData, readBase64);
    object.optional("items", menu.items, arrayOf(readMenuItem));
    object.optional("contexts", menu.contexts, arrayOf(readReference<ContextReference>));
    object.optional("launchers", menu.launchers, arrayOf(readReference<LauncherReference>));
    object.optional("editorRect", menu.editorRect, readString);
    object.optional("isMainMenu", menu.isMainMenu, readBool);
    return menu;
}

json writePalette(const Palette& palette) {
    json items = json::array();
    for (const auto& item : palette.items) {
        items.push_back({
            {"kind", writeRawEnum(item.kind)},
            {"isShown", item.isShown},
            {"targetID", item.targetID},
            {"params", writeParameters(item.params)},
        });
    }
    json object = {
        {"id", palette.id},
        {"name", palette.name},
        {"showOnActivate", palette.showOnActivate},
        {"locationOrigin", writeRawEnum(palette.locationOrigin)},
        {"itemsInWidth", palette.itemsInWidth},
        {"itemsImageSize", palette.itemsImageSize},
        {"itemsFontSize", palette.itemsFontSize},
        {"items", std::move(items)},
        {"contexts", writeReferences(palette.contexts)},
        {"launchers", writeReferences(palette.launchers)},
        {"titleOutside", palette.titleOutside},
        {"outsideTransparency", palette.outsideTransparency},
        {"editorRect", palette.editorRect},
    };
    if (palette.location) {
        object["location"] = *palette.location;
    }
    return object;
}

PaletteItem readPaletteItem(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    PaletteItem item;
    object.optional("kind", item.kind, readRawEnum<PaletteItemKind>);
    object.optional("isShown", item.isShown, readBool);
    object.optional("targetID", item.targetID, readEntityID);
    object.optional("params", item.params, readParameters);
    return item;
}

Palette readPalette(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Palette palette;
    palette.id = object.required("id", readEntityID);
    object.optional("name", palette.name, readString);
    object.optional("showOnActivate", palette.showOnActivate, readBool);
    object.optional("locationOrigin", palette.locationOrigin, readRawEnum<PaletteOrigin>);
    object.optional("location", palette.location, readString);
    object.optional("itemsInWidth", palette.itemsInWidth, readInt64);
    object.optional("itemsImageSize", palette.itemsImageSize, readInt64);
    object.optional("itemsFontSize", palette.itemsFontSize, readInt64);
    object.optional("items", palette.items, arrayOf(readPaletteItem));
    object.optional("contexts", palette.contexts, arrayOf(readReference<ContextReference>));
    object.optional("launchers", palette.launchers, arrayOf(readReference<LauncherReference>));
    object.optional("titleOutside", palette.titleOutside, readBool);
    object.optional("outsideTransparency", palette.outsideTransparency, readDouble);
    object.optional("editorRect", palette.editorRect, readString);
    return palette;
}

// ---------------------------------------------------------------------------------------------
// The document

json writeDataStore(const DataStore& store) {
    return {
        {"formatVersion", kFormatVersion},
        {"actions", writeArray(store.actions, writeAction)},
        {"shortcuts", writeArray(store.shortcuts, writeShortcut)},
        {"launchers", writeArray(store.launchers, writeLauncher)},
        {"contexts", writeArray(store.contexts, writeContext)},
        {"menus", writeArray(store.menus, writeMenu)},
        {"palettes", writeArray(store.palettes, writePalette)},
        {"nextIDs",
         {{"actions", store.nextIDs.actions},
          {"shortcuts", store.nextIDs.shortcuts},
          {"launchers", store.nextIDs.launchers},
          {"contexts", store.nextIDs.contexts},
          {"menus", store.nextIDs.menus},
          {"palettes", store.nextIDs.palettes}}},
        {"preferences", writeParameters(store.preferences.values)},
    };
}

DataStore readDataStore(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    DataStore store;
    object.optional("formatVersion", std::ignore, readInt64);
    object.optional("actions", store.actions, arrayOf(readAction));
    object.optional("shortcuts", store.shortcuts, arrayOf(readShortcut));
    object.optional("launchers", store.launchers, arrayOf(readLauncher));
    object.optional("contexts", store.contexts, arrayOf(readContext));
    object.optional("menus", store.menus, arrayOf(readMenu));
    object.optional("palettes", store.palettes, arrayOf(readPalette));
    object.optional("nextIDs", store.nextIDs, [](const json& v, const std::string& p) {
        ObjectReader counters(v, p);
        NextIdentifiers ids;
        counters.optional("actions", ids.actions, readEntityID);
        counters.optional("shortcuts", ids.shortcuts, readEntityID);
        counters.optional("launchers", ids.launchers, readEntityID);
        counters.optional("contexts", ids.contexts, readEntityID);
        counters.optional("menus", ids.menus, readEntityID);
        counters.optional("palettes", ids.palettes, readEntityID);
        return ids;
    });
    object.optional("preferences", store.preferences.values, readParameters);
    return store;
}

// ---------------------------------------------------------------------------------------------
// Channels

json writeChannelConfig(const ChannelConfig& config) {
    json object = {
        {"type", std::string(rawWord(config.type))},
        {"isEnabled", config.isEnabled},
        {"allowedSenders", config.allowedSenders},
        {"commandPrefix", config.commandPrefix},
    };
    if (config.outgoingWebhookURL) {
        object["outgoingWebhookURL"] = *config.outgoingWebhookURL;
    }
    if (config.apiToken) {
        object["apiToken"] = *config.apiToken;
    }
    return object;
}

ChannelType readChannelType(const json& value, const std::string& path) {
    auto type = channelTypeFromRawWord(readString(value, path));
    if (!type) {
        fail(path, "unknown channel type");
    }
    return *type;
}

ChannelConfig readChannelConfig(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    ChannelConfig config;
    config.type = object.required("type", readChannelType);
    object.optional("isEnabled", config.isEnabled, readBool);
    object.optional("allowedSenders", config.allowedSenders, arrayOf(readString));
    object.optional("commandPrefix", config.commandPrefix, readString);
    object.optional("outgoingWebhookURL", config.outgoingWebhookURL, readString);
    object.optional("apiToken", config.apiToken, readString);
    return config;
}

json writeChannelStore(const ChannelStore& store) {
    json object = {
        {"channels", writeArray(store.channels, writeChannelConfig)},
        {"webhookPort", store.webhookPort},
        {"isGloballyEnabled", store.isGloballyEnabled},
        {"webhookLoopbackOnly", store.webhookLoopbackOnly},
    };
    if (store.webhookAuthToken) {
        object["webhookAuthToken"] = *store.webhookAuthToken;
    }
    return object;
}

ChannelStore readChannelStore(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    ChannelStore store;
    object.optional("channels", store.channels, arrayOf(readChannelConfig));
    object.optional("webhookPort", store.webhookPort, readPort);
    object.optional("isGloballyEnabled", store.isGloballyEnabled, readBool);
    object.optional("webhookAuthToken", store.webhookAuthToken, readString);
    object.optional("webhookLoopbackOnly", store.webhookLoopbackOnly, readBool);
    return store;
}

json writeChannelMessage(const ChannelMessage& message) {
    json object = {
        {"id", message.id.string()},
        {"channelType", std::string(rawWord(message.channelType))},
        {"sender", message.sender},
        {"text", message.text},
        {"receivedAt", referenceSeconds(message.receivedAt)},
        {"isWebhook", message.isWebhook},
    };
    if (message.senderDisplayName) {
        object["senderDisplayName"] = *message.senderDisplayName;
    }
    return object;
}

Uuid readUuid(const json& value, const std::string& path) {
    auto uuid = Uuid::parse(readString(value, path));
    if (!uuid) {
        fail(path, "expected a UUID");
    }
    return *uuid;
}

ChannelMessage readChannelMessage(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    ChannelMessage message;
    object.optional("id", message.id, readUuid);
    message.channelType = object.required("channelType", readChannelType);
    object.optional("sender", message.sender, readString);
    object.optional("senderDisplayName", message.senderDisplayName, readString);
    object.optional("text", message.text, readString);
    object.optional("receivedAt", message.receivedAt, [](const json& v, const std::string& p) {
        return fromReferenceSeconds(readDouble(v, p));
    });
    object.optional("isWebhook", message.isWebhook, readBool);
    return message;
}

// ---------------------------------------------------------------------------------------------
// Skills

SkillCategory readCategory(const json& value, const std::string& path) {
    return categoryFromName(readString(value, path));
}

WallTime readISODate(const json& value, const std::string& path) {
    auto date = parseISO8601(readString(value, path));
    if (!date) {
        fail(path, "expected an ISO 8601 date-time");
    }
    return *date;
}

json writeSkill(const Skill& skill) {
    json object = {
        {"id", skill.id},
        {"name", skill.name},
        {"description", skill.description},
        {"version", skill.version},
        {"author", skill.author},
        {"category", std::string(categoryName(skill.category))},
        {"tags", skill.tags},
        {"shortcuts", writeArray(skill.shortcuts, writeShortcut)},
        {"actions", writeArray(skill.actions, writeAction)},
        {"launchers", writeArray(skill.launchers, writeLauncher)},
        {"contexts", writeArray(skill.contexts, writeContext)},
    };
    auto put = [&object](const char* key, const std::optional<std::string>& value) {
        if (value) {
            object[key] = *value;
        }
    };
    put("authorURL", skill.authorURL);
    put("iconName", skill.iconName);
    put("minOrvexVersion", skill.minOrvexVersion);
    put("sourceURL", skill.sourceURL);
    put("readme", skill.readme);
    if (skill.installDate) {
        object["installDate"] = formatISO8601(*skill.installDate);
    }
    return object;
}

Skill readSkill(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    Skill skill;
    skill.id = object.required("id", readString);
    object.optional("name", skill.name, readString);
    object.optional("description", skill.description, readString);
    object.optional("version", skill.version, readString);
    object.optional("author", skill.author, readString);
    object.optional("authorURL", skill.authorURL, readString);
    object.optional("category", skill.category, readCategory);
    object.optional("tags", skill.tags, arrayOf(readString));
    object.optional("iconName", skill.iconName, readString);
    object.optional("minOrvexVersion", skill.minOrvexVersion, readString);
    object.optional("shortcuts", skill.shortcuts, arrayOf(readShortcut));
    object.optional("actions", skill.actions, arrayOf(readAction));
    object.optional("launchers", skill.launchers, arrayOf(readLauncher));
    object.optional("contexts", skill.contexts, arrayOf(readContext));
    object.optional("installDate", skill.installDate, readISODate);
    object.optional("sourceURL", skill.sourceURL, readString);
    object.optional("readme", skill.readme, readString);
    return skill;
}

json writeSkillManifest(const SkillManifest& manifest) {
    return {
        {"id", manifest.id},
        {"name", manifest.name},
        {"description", manifest.description},
        {"version", manifest.version},
        {"author", manifest.author},
        {"category", std::string(categoryName(manifest.category))},
        {"tags", manifest.tags},
        {"downloadURL", manifest.downloadURL},
        {"iconName", manifest.iconName},
        {"stars", manifest.stars},
        {"downloads", manifest.downloads},
    };
}

SkillManifest readSkillManifest(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    SkillManifest manifest;
    manifest.id = object.required("id", readString);
    object.optional("name", manifest.name, readString);
    object.optional("description", manifest.description, readString);
    object.optional("version", manifest.version, readString);
    object.optional("author", manifest.author, readString);
    object.optional("category", manifest.category, readCategory);
    object.optional("tags", manifest.tags, arrayOf(readString));
    object.optional("downloadURL", manifest.downloadURL, readString);
    object.optional("iconName", manifest.iconName, readString);
    object.optional("stars", manifest.stars, readInt64);
    object.optional("downloads", manifest.downloads, readInt64);
    return manifest;
}

json writeInstalledSkillRecord(const InstalledSkillRecord& record) {
    return {
        {"skillID", record.skillID},     {"shortcuts", record.shortcutIDs},
        {"actions", record.actionIDs},   {"launchers", record.launcherIDs},
        {"contexts", record.contextIDs},
    };
}

InstalledSkillRecord readInstalledSkillRecord(const json& value, const std::string& path) {
    ObjectReader object(value, path);
    InstalledSkillRecord record;
    record.skillID = object.required("skillID", readString);
    object.optional("shortcuts", record.shortcutIDs, arrayOf(readEntityID));
    object.optional("actions", record.actionIDs, arrayOf(readEntityID));
    object.optional("launchers", record.launcherIDs, arrayOf(readEntityID));
    object.optional("contexts", record.contextIDs, arrayOf(readEntityID));
    return record;
}

// ---------------------------------------------------------------------------------------------
// Text

std::string lineAndColumn(std::string_view text, size_t byte) {
    // nlohmann counts the byte it stopped at from 1.
    size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The public templates, instantiated for each supported type.

#define ORVEX_JSON_CODEC(Type, write, read)                                                      \
    template <>                                                                                  \
    json toJson<Type>(const Type& value) {                                                       \
        return write(value);                                                                     \
    }                                                                                            \
    template <>                                                                                  \
    Type fromJson<Type>(const json& value, const std::string& basePath) {                        \
        return read(value, basePath);                                                            \
    }                                                                                            \
    template <>                                                                                  \
    std::string encodeJsonText<Type>(const Type& value) {                                        \
        return toJson(value).dump(2);                                                            \
    }                                                                                            \
    template <>                                                                                  \
    Type decodeJsonText<Type>(std::string_view text) {                                           \
        json value;                                                                              \
        try {                                                                                    \
            value = json::parse(text);                                                           \
        } catch (const json::parse_error& error) {                                               \
            throw DocumentDecodingError("",                                                      \
                                        "not valid JSON at " + lineAndColumn(text, error.byte)); \
        }                                                                                        \
        return read(value, "");                                                                  \
    }

ORVEX_JSON_CODEC(DataStore, writeDataStore, readDataStore)
ORVEX_JSON_CODEC(Action, writeAction, readAction)
ORVEX_JSON_CODEC(Shortcut, writeShortcut, readShortcut)
ORVEX_JSON_CODEC(Launcher, writeLauncher, readLauncher)
ORVEX_JSON_CODEC(Context, writeContext, readContext)
ORVEX_JSON_CODEC(OXMenu, writeMenu, readMenu)
ORVEX_JSON_CODEC(Palette, writePalette, readPalette)
ORVEX_JSON_CODEC(AnyCodable, writeAny, readAny)
ORVEX_JSON_CODEC(Parameters, writeParameters, readParameters)
ORVEX_JSON_CODEC(ChannelStore, writeChannelStore, readChannelStore)
ORVEX_JSON_CODEC(ChannelConfig, writeChannelConfig, readChannelConfig)
ORVEX_JSON_CODEC(ChannelMessage, writeChannelMessage, readChannelMessage)
ORVEX_JSON_CODEC(Skill, writeSkill, readSkill)
ORVEX_JSON_CODEC(SkillManifest, writeSkillManifest, readSkillManifest)
ORVEX_JSON_CODEC(InstalledSkillRecord, writeInstalledSkillRecord, readInstalledSkillRecord)

namespace {
json writePreferences(const Preferences& preferences) {
    return writeParameters(preferences.values);
}
Preferences readPreferences(const json& value, const std::string& path) {
    return Preferences{readParameters(value, path)};
}
}  // namespace

ORVEX_JSON_CODEC(Preferences, writePreferences, readPreferences)

#undef ORVEX_JSON_CODEC

}  // namespace orvex
