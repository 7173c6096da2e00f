#include "model/DocumentCodec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/Base64.h"
#include "base/DateFormats.h"
#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/InstalledSkillRecord.h"
#include "model/JsonCompactingIterator.h"
#include "model/JsonTape.h"
#include "model/JsonTextWriter.h"
#include "model/JsonTreeWriter.h"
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

// Where a value sits, as a chain of links through the frames of the readers above it. The
// text is only put together when something fails, so reading a member costs no string.
class Path {
  public:
    // The top of a value; `prefix` is the caller's place for it in a larger file, or empty.
    explicit Path(std::string_view prefix) : name_(prefix) {}

    Path member(std::string_view key) const { return Path(this, key, 0, false); }
    Path element(size_t index) const { return Path(this, {}, index, true); }

    std::string text() const {
        if (parent_ == nullptr) {
            return std::string(name_);
        }
        if (isElement_) {
            return parent_->text() + "[" + std::to_string(index_) + "]";
        }
        return memberPath(parent_->text(), name_);
    }

  private:
    Path(const Path* parent, std::string_view name, size_t index, bool isElement)
        : parent_(parent), name_(name), index_(index), isElement_(isElement) {}

    const Path* parent_ = nullptr;
    std::string_view name_;
    size_t index_ = 0;
    bool isElement_ = false;
};

// One value on a tape: the token where it starts.
struct Value {
    const JsonTape* tape;
    size_t index;

    JsonTape::Kind kind() const { return tape->kind(index); }
    const JsonTape::Token& token() const { return tape->at(index); }
    std::string_view text() const { return tape->text(index); }
    bool isNull() const { return kind() == JsonTape::Kind::null; }
};

using Kind = JsonTape::Kind;

std::string describe(Value value) {
    switch (value.kind()) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return "a boolean";
        case Kind::integer:
        case Kind::unsignedInteger:
            return "an integer";
        case Kind::number:
            return "a number with a fraction";
        case Kind::string:
            return "a string";
        case Kind::array:
            return "an array";
        case Kind::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

[[noreturn]] void fail(const Path& path, std::string problem) {
    throw DocumentDecodingError(path.text(), std::move(problem));
}

[[noreturn]] void wrongType(Value value, const Path& path, std::string_view want) {
    fail(path, "expected " + std::string(want) + ", found " + describe(value));
}

// ---------------------------------------------------------------------------------------------
// Scalars

std::string readString(Value value, const Path& path) {
    if (value.kind() != Kind::string) {
        wrongType(value, path, "a string");
    }
    return std::string(value.text());
}

bool readBool(Value value, const Path& path) {
    if (value.kind() != Kind::boolean) {
        wrongType(value, path, "a boolean");
    }
    return value.token().flag;
}

// Integers of any width are read through this, then range-checked.
template <class Int>
Int readInteger(Value value, const Path& path, std::string_view want) {
    if (value.kind() == Kind::unsignedInteger) {
        const uint64_t number = value.token().unsignedInteger;
        if (number > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
            fail(path, "expected " + std::string(want) + ", found an integer out of range");
        }
        return static_cast<Int>(number);
    }
    if (value.kind() == Kind::integer) {
        const int64_t number = value.token().integer;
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

int64_t readInt64(Value value, const Path& path) {
    return readInteger<int64_t>(value, path, "an integer");
}
uint64_t readUInt64(Value value, const Path& path) {
    return readInteger<uint64_t>(value, path, "an unsigned integer");
}
int32_t readInt32(Value value, const Path& path) {
    return readInteger<int32_t>(value, path, "a 32-bit integer");
}
EntityID readEntityID(Value value, const Path& path) {
    return readInteger<EntityID>(value, path, "an unsigned 32-bit integer");
}
int64_t readKeyCode(Value value, const Path& path) {
    return readInteger<uint16_t>(value, path, "a key code from 0 to 65535");
}
uint16_t readPort(Value value, const Path& path) {
    return readInteger<uint16_t>(value, path, "a port number from 0 to 65535");
}

double readDouble(Value value, const Path& path) {
    switch (value.kind()) {
        case Kind::integer:
            return static_cast<double>(value.token().integer);
        case Kind::unsignedInteger:
            return static_cast<double>(value.token().unsignedInteger);
        case Kind::number:
            return value.token().number;
        default:
            wrongType(value, path, "a number");
    }
}

float readFloat(Value value, const Path& path) {
    // The writer prints the largest float as 3.4028235e+38, a little above it as a double; what
    // rounds to a finite float is in range. Halfway to 2^128 and beyond rounds to infinity.
    constexpr double kFirstOutOfRange = 0x1p128 - 0x1p103;
    double number = readDouble(value, path);
    if (std::abs(number) >= kFirstOutOfRange) {
        fail(path, "expected a number, found one out of range");
    }
    return static_cast<float>(number);
}

template <class Enum>
Enum readRawEnum(Value value, const Path& path) {
    return static_cast<Enum>(readInteger<std::underlying_type_t<Enum>>(
        value, path, "an integer of the enumeration's range"));
}

// ---------------------------------------------------------------------------------------------
// Base64, for image bytes

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    return Base64::encode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> readBase64(Value value, const Path& path) {
    const std::string text = readString(value, path);
    std::string bytes;
    try {
        bytes = Base64::decode(text);
    } catch (const Base64Error& error) {
        fail(path, std::string("expected base64 text, found ") + error.what());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------------
// Objects

// Reads the members of one JSON object. Absent and null members leave the target as it is,
// which holds the model's default; of repeated keys the last counts, as in a parsed tree.
class ObjectReader {
  public:
    ObjectReader(Value value, const Path& path) : value_(value), path_(path) {
        if (value_.kind() != Kind::object) {
            wrongType(value_, path_, "an object");
        }
    }

    const Path& path() const { return path_; }

    template <class T, class Read>
    void optional(std::string_view key, T& target, Read read) const {
        std::optional<Value> found = find(key);
        if (found && !found->isNull()) {
            target = read(*found, path_.member(key));
        }
    }

    template <class Read>
    auto required(std::string_view key, Read read) const {
        std::optional<Value> found = find(key);
        if (!found || found->isNull()) {
            fail(path_.member(key), "required member is missing");
        }
        return read(*found, path_.member(key));
    }

  private:
    std::optional<Value> find(std::string_view key) const {
        const JsonTape& tape = *value_.tape;
        const size_t end = value_.token().size;
        std::optional<Value> found;
        for (size_t index = value_.index + 1; index < end; index = tape.next(index + 1)) {
            if (tape.text(index) == key) {
                found = Value{&tape, index + 1};
            }
        }
        return found;
    }

    Value value_;
    const Path& path_;
};

// Calls `visit(value, index)` for each element of an array.
template <class Visit>
void forEachElement(Value array, Visit visit) {
    const JsonTape& tape = *array.tape;
    const size_t end = array.token().size;
    size_t position = 0;
    for (size_t index = array.index + 1; index < end; index = tape.next(index)) {
        visit(Value{&tape, index}, position++);
    }
}

template <class Read>
auto arrayOf(Read read) {
    return [read](Value value, const Path& path) {
        if (value.kind() != Kind::array) {
            wrongType(value, path, "an array");
        }
        std::vector<decltype(read(value, path))> items;
        forEachElement(value, [&](Value item, size_t index) {
            items.push_back(read(item, path.element(index)));
        });
        return items;
    };
}

// ---------------------------------------------------------------------------------------------
// AnyCodable

// Parameter values may nest, and reading them recurses; past this depth a document is refused
// rather than allowed to exhaust the stack.
constexpr int kMaxParameterNesting = 256;

AnyCodable readNestedAny(Value value, const Path& path, int depth) {
    switch (value.kind()) {
        case Kind::null:
            return nullptr;
        case Kind::boolean:
            return value.token().flag;
        case Kind::integer:
            return value.token().integer;
        case Kind::unsignedInteger: {
            const uint64_t number = value.token().unsignedInteger;
            // Beyond the signed range an integer can only be kept as a number.
            if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return static_cast<double>(number);
            }
            return static_cast<int64_t>(number);
        }
        case Kind::number:
            return value.token().number;
        case Kind::string:
            return std::string(value.text());
        case Kind::array: {
            if (depth >= kMaxParameterNesting) {
                fail(path, "expected at most " + std::to_string(kMaxParameterNesting) +
                               " levels of nesting, found more");
            }
            AnyCodable::Array items;
            forEachElement(value, [&](Value item, size_t index) {
                items.push_back(readNestedAny(item, path.element(index), depth + 1));
            });
            return items;
        }
        case Kind::object: {
            if (depth >= kMaxParameterNesting) {
                fail(path, "expected at most " + std::to_string(kMaxParameterNesting) +
                               " levels of nesting, found more");
            }
            Parameters map;
            const JsonTape& tape = *value.tape;
            for (size_t index = value.index + 1; index < value.token().size;
                 index = tape.next(index + 1)) {
                const std::string_view key = tape.text(index);
                AnyCodable item =
                    readNestedAny(Value{&tape, index + 1}, path.member(key), depth + 1);
                // Written files hold keys in order, which lets each land at the end in constant
                // time; a repeated key replaces the earlier value, as in a parsed tree.
                if (map.empty() || std::prev(map.end())->first < key) {
                    map.emplace_hint(map.end(), key, std::move(item));
                } else {
                    map.insert_or_assign(std::string(key), std::move(item));
                }
            }
            return map;
        }
        default:
            fail(path, "expected a JSON value, found " + describe(value));
    }
}

AnyCodable readAny(Value value, const Path& path) {
    return readNestedAny(value, path, 0);
}

Parameters readParameters(Value value, const Path& path) {
    if (value.kind() != Kind::object) {
        wrongType(value, path, "an object");
    }
    return std::move(*readAny(value, path).mapValue());
}

// ---------------------------------------------------------------------------------------------
// References and shortcuts

template <class Reference>
Reference readReference(Value value, const Path& path) {
    ObjectReader object(value, path);
    Reference reference;
    reference.id = object.required("id", readEntityID);
    object.optional("isEnabled", reference.isEnabled, readBool);
    return reference;
}

ActionReference readActionReference(Value value, const Path& path) {
    ObjectReader object(value, path);
    ActionReference reference;
    reference.id = object.required("id", readEntityID);
    object.optional("isEnabled", reference.isEnabled, readBool);
    object.optional("repeat", reference.repeat, [](Value v, const Path& p) {
        ObjectReader repeat(v, p);
        StepRepeat result;
        repeat.optional("count", result.count, readInt64);
        repeat.optional("delay", result.delay, readFloat);
        return result;
    });
    object.optional("completion", reference.completion, [](Value v, const Path& p) {
        ObjectReader completion(v, p);
        StepCompletion result;
        completion.optional("onSuccess", result.onSuccess, readRawEnum<StepPolicy>);
        completion.optional("onFailure", result.onFailure, readRawEnum<StepPolicy>);
        completion.optional("delay", result.delay, readFloat);
        return result;
    });
    return reference;
}

Shortcut readShortcut(Value value, const Path& path) {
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
    object.optional("creatorNote", shortcut.creatorNote, [](Value v, const Path& p) {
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

Action readAction(Value value, const Path& path) {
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

HotkeyStroke readStroke(Value value, const Path& path) {
    ObjectReader object(value, path);
    HotkeyStroke stroke;
    stroke.keycode = object.required("keycode", readKeyCode);
    object.optional("modifiers", stroke.modifiers, readUInt64);
    return stroke;
}

void readTriggerMembers(const ObjectReader& object, HotkeyTrigger& trigger) {
    trigger.keycode = object.required("keycode", readKeyCode);
    object.optional("modifiers", trigger.modifiers, readUInt64);
    object.optional("secondKeycode", trigger.secondKeycode, readKeyCode);
    object.optional("secondModifiers", trigger.secondModifiers, readUInt64);
    object.optional("sequenceStrokes", trigger.sequenceStrokes, arrayOf(readStroke));
    object.optional("sequenceTimeout", trigger.sequenceTimeout, readDouble);
    object.optional("holdDuration", trigger.holdDuration, readFloat);
    object.optional("releaseOnly", trigger.releaseOnly, readBool);
    object.optional("repeatEnabled", trigger.repeatEnabled, readBool);
    object.optional("repeatDelay", trigger.repeatDelay, readFloat);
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

void readTriggerMembers(const ObjectReader& object, ApplicationTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<ApplicationEvent>);
    object.optional("applicationPath", trigger.applicationPath, readString);
}

void readTriggerMembers(const ObjectReader& object, SystemTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<SystemEventKind>);
}

void readTriggerMembers(const ObjectReader& object, ContextTrigger& trigger) {
    object.optional("kind", trigger.kind, readRawEnum<ContextTriggerKind>);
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

void readTriggerMembers(const ObjectReader& object, CalendarTrigger& trigger) {
    object.optional("kind", trigger.kind, readInt32);
}

void readTriggerMembers(const ObjectReader& object, NetworkTrigger& trigger) {
    object.optional("event", trigger.event, readRawEnum<NetworkEventKind>);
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

TriggerType readTrigger(Value value, const Path& path) {
    ObjectReader object(value, path);
    std::string type = object.required("type", readString);
    for (size_t index = 0; index < std::variant_size_v<TriggerType>; ++index) {
        if (triggerKindName(static_cast<TriggerKind>(index)) == type) {
            return readTriggerPayload(index, object);
        }
    }
    fail(path.member("type"), "unknown trigger type");
}

Launcher readLauncher(Value value, const Path& path) {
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

ContextRule readContextRule(Value value, const Path& path) {
    ObjectReader object(value, path);
    ContextRule rule;
    object.optional("kind", rule.kind, readRawEnum<ContextRuleKind>);
    object.optional("isEnabled", rule.isEnabled, readBool);
    object.optional("keySpecific", rule.keySpecific, readBool);
    object.optional("params", rule.params, readParameters);
    return rule;
}

Context readContext(Value value, const Path& path) {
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

MenuItem readMenuItem(Value value, const Path& path) {
    ObjectReader object(value, path);
    MenuItem item;
    object.optional("kind", item.kind, readRawEnum<MenuItemKind>);
    object.optional("isShown", item.isShown, readBool);
    object.optional("targetID", item.targetID, readEntityID);
    object.optional("separatorLabel", item.separatorLabel, readString);
    object.optional("params", item.params, readParameters);
    return item;
}

OXMenu readMenu(Value value, const Path& path) {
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

PaletteItem readPaletteItem(Value value, const Path& path) {
    ObjectReader object(value, path);
    PaletteItem item;
    object.optional("kind", item.kind, readRawEnum<PaletteItemKind>);
    object.optional("isShown", item.isShown, readBool);
    object.optional("targetID", item.targetID, readEntityID);
    object.optional("params", item.params, readParameters);
    return item;
}

Palette readPalette(Value value, const Path& path) {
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

DataStore readDataStore(Value value, const Path& path) {
    ObjectReader object(value, path);
    DataStore store;
    object.optional("formatVersion", std::ignore, readInt64);
    object.optional("actions", store.actions, arrayOf(readAction));
    object.optional("shortcuts", store.shortcuts, arrayOf(readShortcut));
    object.optional("launchers", store.launchers, arrayOf(readLauncher));
    object.optional("contexts", store.contexts, arrayOf(readContext));
    object.optional("menus", store.menus, arrayOf(readMenu));
    object.optional("palettes", store.palettes, arrayOf(readPalette));
    object.optional("nextIDs", store.nextIDs, [](Value v, const Path& p) {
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

ChannelType readChannelType(Value value, const Path& path) {
    auto type = channelTypeFromRawWord(readString(value, path));
    if (!type) {
        fail(path, "unknown channel type");
    }
    return *type;
}

ChannelConfig readChannelConfig(Value value, const Path& path) {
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

ChannelStore readChannelStore(Value value, const Path& path) {
    ObjectReader object(value, path);
    ChannelStore store;
    object.optional("channels", store.channels, arrayOf(readChannelConfig));
    object.optional("webhookPort", store.webhookPort, readPort);
    object.optional("isGloballyEnabled", store.isGloballyEnabled, readBool);
    object.optional("webhookAuthToken", store.webhookAuthToken, readString);
    object.optional("webhookLoopbackOnly", store.webhookLoopbackOnly, readBool);
    object.optional("telegramAPIBaseURL", store.telegramAPIBaseURL, readString);
    return store;
}

Uuid readUuid(Value value, const Path& path) {
    auto uuid = Uuid::parse(readString(value, path));
    if (!uuid) {
        fail(path, "expected a UUID");
    }
    return *uuid;
}

WallTime readReferenceDate(Value value, const Path& path) {
    auto time = checkedFromReferenceSeconds(readDouble(value, path));
    if (!time) {
        fail(path, "expected a date, found one out of range");
    }
    return *time;
}

ChannelMessage readChannelMessage(Value value, const Path& path) {
    ObjectReader object(value, path);
    ChannelMessage message;
    object.optional("id", message.id, readUuid);
    message.channelType = object.required("channelType", readChannelType);
    object.optional("sender", message.sender, readString);
    object.optional("senderDisplayName", message.senderDisplayName, readString);
    object.optional("text", message.text, readString);
    object.optional("receivedAt", message.receivedAt, readReferenceDate);
    object.optional("isWebhook", message.isWebhook, readBool);
    return message;
}

// ---------------------------------------------------------------------------------------------
// Skills

SkillCategory readCategory(Value value, const Path& path) {
    return categoryFromName(readString(value, path));
}

WallTime readISODate(Value value, const Path& path) {
    auto date = parseISO8601(readString(value, path));
    if (!date) {
        fail(path, "expected an ISO 8601 date-time");
    }
    return *date;
}

Skill readSkill(Value value, const Path& path) {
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

SkillManifest readSkillManifest(Value value, const Path& path) {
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
    object.optional("sha256", manifest.sha256, readString);
    return manifest;
}

InstalledSkillRecord readInstalledSkillRecord(Value value, const Path& path) {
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
// Writing
//
// Each writer takes an output with JsonTextWriter's calls: the text writer for files, the tree
// writer for callers that embed a value in a larger structure. Members are written in ascending
// key order, the order of the sorted tree, so the text comes out byte for byte as the tree's
// pretty-printed dump would.

// A 32-bit float written as the shortest decimal that reads back as the same float, so that a
// stored 0.1 looks like 0.1 in the file rather than 0.10000000149011612.
double shortestFloat(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

template <class Enum>
int64_t rawEnum(Enum value) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<Enum>>(value));
}

template <class Out>
void write(Out& out, bool value) {
    out.boolean(value);
}

template <class Out, std::integral Int>
requires(!std::same_as<Int, bool>) void write(Out& out, Int value) {
    if constexpr (std::is_signed_v<Int>) {
        out.integer(value);
    } else {
        out.unsignedInteger(value);
    }
}

template <class Out>
void write(Out& out, double value) {
    out.number(value);
}

template <class Out>
void write(Out& out, float value) {
    out.number(shortestFloat(value));
}

template <class Out>
void write(Out& out, const std::string& value) {
    out.string(value);
}

// Every writer is declared before any is defined, so that the generic ones below find them.
template <class Out>
void write(Out& out, const AnyCodable& value);
template <class Out>
void write(Out& out, const Parameters& params);
template <class Out>
void write(Out& out, const ActionReference& reference);
template <class Out>
void write(Out& out, const LauncherReference& reference);
template <class Out>
void write(Out& out, const ContextReference& reference);
template <class Out>
void write(Out& out, const Shortcut& shortcut);
template <class Out>
void write(Out& out, const Action& action);
template <class Out>
void write(Out& out, const HotkeyStroke& stroke);
template <class Out>
void write(Out& out, const Launcher& launcher);
template <class Out>
void write(Out& out, const ContextRule& rule);
template <class Out>
void write(Out& out, const Context& context);
template <class Out>
void write(Out& out, const MenuItem& item);
template <class Out>
void write(Out& out, const OXMenu& menu);
template <class Out>
void write(Out& out, const PaletteItem& item);
template <class Out>
void write(Out& out, const Palette& palette);
template <class Out>
void write(Out& out, const ChannelConfig& config);

template <class Out, class T>
void write(Out& out, const std::vector<T>& items) {
    out.beginArray();
    for (const auto& item : items) {
        write(out, item);
    }
    out.endArray();
}

template <class Out, class T>
void member(Out& out, std::string_view key, const T& value) {
    out.key(key);
    write(out, value);
}

template <class Out, class T>
void optionalMember(Out& out, std::string_view key, const std::optional<T>& value) {
    if (value) {
        member(out, key, *value);
    }
}

template <class Out>
void base64Member(Out& out, std::string_view key,
                  const std::optional<std::vector<uint8_t>>& bytes) {
    if (bytes) {
        out.key(key);
        out.string(encodeBase64(*bytes));
    }
}

template <class Out>
void write(Out& out, const Parameters& params) {
    out.beginObject();
    for (const auto& [key, item] : params) {
        member(out, key, item);
    }
    out.endObject();
}

template <class Out>
void write(Out& out, const AnyCodable& value) {
    switch (value.kind()) {
        case AnyCodable::Kind::null:
            out.null();
            return;
        case AnyCodable::Kind::boolean:
            out.boolean(*value.boolValue());
            return;
        case AnyCodable::Kind::integer:
            out.integer(*value.intValue());
            return;
        case AnyCodable::Kind::number:
            out.number(*value.doubleValue());
            return;
        case AnyCodable::Kind::string:
            out.string(*value.stringValue());
            return;
        case AnyCodable::Kind::array:
            write(out, *value.arrayValue());
            return;
        case AnyCodable::Kind::map:
            write(out, *value.mapValue());
            return;
    }
    out.null();
}

template <class Out>
void write(Out& out, const ActionReference& reference) {
    out.beginObject();
    if (reference.completion) {
        out.key("completion");
        out.beginObject();
        member(out, "delay", reference.completion->delay);
        member(out, "onFailure", rawEnum(reference.completion->onFailure));
        member(out, "onSuccess", rawEnum(reference.completion->onSuccess));
        out.endObject();
    }
    member(out, "id", reference.id);
    member(out, "isEnabled", reference.isEnabled);
    if (reference.repeat) {
        out.key("repeat");
        out.beginObject();
        member(out, "count", reference.repeat->count);
        member(out, "delay", reference.repeat->delay);
        out.endObject();
    }
    out.endObject();
}

template <class Out, class Reference>
void writeReference(Out& out, const Reference& reference) {
    out.beginObject();
    member(out, "id", reference.id);
    member(out, "isEnabled", reference.isEnabled);
    out.endObject();
}

template <class Out>
void write(Out& out, const LauncherReference& reference) {
    writeReference(out, reference);
}

template <class Out>
void write(Out& out, const ContextReference& reference) {
    writeReference(out, reference);
}

template <class Out>
void write(Out& out, const Shortcut& shortcut) {
    out.beginObject();
    member(out, "actions", shortcut.actions);
    member(out, "contexts", shortcut.contexts);
    out.key("creatorNote");
    out.beginObject();
    member(out, "author", shortcut.creatorNote.author);
    member(out, "source", shortcut.creatorNote.source);
    member(out, "text", shortcut.creatorNote.text);
    out.endObject();
    member(out, "editorRect", shortcut.editorRect);
    base64Member(out, "iconData", shortcut.iconData);
    member(out, "id", shortcut.id);
    member(out, "isActive", shortcut.isActive);
    member(out, "launchers", shortcut.launchers);
    member(out, "name", shortcut.name);
    member(out, "repeatCount", shortcut.repeatCount);
    member(out, "repeatPause", shortcut.repeatPause);
    out.endObject();
}

template <class Out>
void write(Out& out, const Action& action) {
    out.beginObject();
    member(out, "editorRect", action.editorRect);
    member(out, "id", action.id);
    member(out, "name", action.name);
    member(out, "params", action.params);
    member(out, "pluginClass", action.pluginClass);
    out.endObject();
}

template <class Out>
void write(Out& out, const HotkeyStroke& stroke) {
    out.beginObject();
    member(out, "keycode", stroke.keycode);
    member(out, "modifiers", stroke.modifiers);
    out.endObject();
}

// A trigger's members and its "type", which sorts among them at a different place per kind.
template <class Out>
void writeTriggerMembers(Out& out, const HotkeyTrigger& trigger, std::string_view type) {
    optionalMember(out, "holdDuration", trigger.holdDuration);
    member(out, "keycode", trigger.keycode);
    member(out, "modifiers", trigger.modifiers);
    member(out, "releaseOnly", trigger.releaseOnly);
    optionalMember(out, "repeatDelay", trigger.repeatDelay);
    member(out, "repeatEnabled", trigger.repeatEnabled);
    optionalMember(out, "secondKeycode", trigger.secondKeycode);
    optionalMember(out, "secondModifiers", trigger.secondModifiers);
    member(out, "sequenceStrokes", trigger.sequenceStrokes);
    member(out, "sequenceTimeout", trigger.sequenceTimeout);
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const DateTrigger& trigger, std::string_view type) {
    optionalMember(out, "days", trigger.days);
    member(out, "kind", rawEnum(trigger.kind));
    member(out, "overduePolicy", rawEnum(trigger.overduePolicy));
    optionalMember(out, "repeatCount", trigger.repeatCount);
    optionalMember(out, "repeatInterval", trigger.repeatInterval);
    member(out, "repeatMode", rawEnum(trigger.repeatMode));
    member(out, "time", trigger.time);
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const ApplicationTrigger& trigger, std::string_view type) {
    member(out, "applicationPath", trigger.applicationPath);
    member(out, "event", rawEnum(trigger.event));
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const SystemTrigger& trigger, std::string_view type) {
    member(out, "event", rawEnum(trigger.event));
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const ContextTrigger& trigger, std::string_view type) {
    member(out, "kind", rawEnum(trigger.kind));
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const UsbTrigger& trigger, std::string_view type) {
    member(out, "cookie", trigger.cookie);
    member(out, "event", trigger.event);
    member(out, "modifiers", trigger.modifiers);
    member(out, "params", trigger.params);
    member(out, "productID", trigger.productID);
    member(out, "productName", trigger.productName);
    out.key("type");
    out.string(type);
    member(out, "vendorID", trigger.vendorID);
}

template <class Out>
void writeTriggerMembers(Out& out, const CalendarTrigger& trigger, std::string_view type) {
    member(out, "kind", trigger.kind);
    out.key("type");
    out.string(type);
}

template <class Out>
void writeTriggerMembers(Out& out, const NetworkTrigger& trigger, std::string_view type) {
    member(out, "event", rawEnum(trigger.event));
    out.key("type");
    out.string(type);
}

template <class Out>
void write(Out& out, const Launcher& launcher) {
    out.beginObject();
    member(out, "editorRect", launcher.editorRect);
    member(out, "id", launcher.id);
    member(out, "name", launcher.name);
    out.key("trigger");
    out.beginObject();
    const std::string_view type = triggerKindName(triggerKind(launcher.trigger));
    std::visit([&](const auto& payload) { writeTriggerMembers(out, payload, type); },
               launcher.trigger);
    out.endObject();
    out.endObject();
}

template <class Out>
void write(Out& out, const ContextRule& rule) {
    out.beginObject();
    member(out, "isEnabled", rule.isEnabled);
    member(out, "keySpecific", rule.keySpecific);
    member(out, "kind", rawEnum(rule.kind));
    optionalMember(out, "params", rule.params);
    out.endObject();
}

template <class Out>
void write(Out& out, const Context& context) {
    out.beginObject();
    member(out, "applicationPath", context.applicationPath);
    member(out, "condition", rawEnum(context.condition));
    member(out, "editorRect", context.editorRect);
    member(out, "id", context.id);
    member(out, "name", context.name);
    member(out, "rules", context.rules);
    out.endObject();
}

template <class Out>
void write(Out& out, const MenuItem& item) {
    out.beginObject();
    member(out, "isShown", item.isShown);
    member(out, "kind", rawEnum(item.kind));
    member(out, "params", item.params);
    member(out, "separatorLabel", item.separatorLabel);
    member(out, "targetID", item.targetID);
    out.endObject();
}

template <class Out>
void write(Out& out, const OXMenu& menu) {
    out.beginObject();
    member(out, "contexts", menu.contexts);
    member(out, "editorRect", menu.editorRect);
    base64Member(out, "iconData", menu.iconData);
    member(out, "id", menu.id);
    member(out, "imageIsTemplate", menu.imageIsTemplate);
    member(out, "isMainMenu", menu.isMainMenu);
    member(out, "items", menu.items);
    member(out, "launchers", menu.launchers);
    member(out, "name", menu.name);
    member(out, "showsName", menu.showsName);
    out.endObject();
}

template <class Out>
void write(Out& out, const PaletteItem& item) {
    out.beginObject();
    member(out, "isShown", item.isShown);
    member(out, "kind", rawEnum(item.kind));
    member(out, "params", item.params);
    member(out, "targetID", item.targetID);
    out.endObject();
}

template <class Out>
void write(Out& out, const Palette& palette) {
    out.beginObject();
    member(out, "contexts", palette.contexts);
    member(out, "editorRect", palette.editorRect);
    member(out, "id", palette.id);
    member(out, "items", palette.items);
    member(out, "itemsFontSize", palette.itemsFontSize);
    member(out, "itemsImageSize", palette.itemsImageSize);
    member(out, "itemsInWidth", palette.itemsInWidth);
    member(out, "launchers", palette.launchers);
    optionalMember(out, "location", palette.location);
    member(out, "locationOrigin", rawEnum(palette.locationOrigin));
    member(out, "name", palette.name);
    member(out, "outsideTransparency", palette.outsideTransparency);
    member(out, "showOnActivate", palette.showOnActivate);
    member(out, "titleOutside", palette.titleOutside);
    out.endObject();
}

template <class Out>
void write(Out& out, const DataStore& store) {
    out.beginObject();
    member(out, "actions", store.actions);
    member(out, "contexts", store.contexts);
    member(out, "formatVersion", kFormatVersion);
    member(out, "launchers", store.launchers);
    member(out, "menus", store.menus);
    out.key("nextIDs");
    out.beginObject();
    member(out, "actions", store.nextIDs.actions);
    member(out, "contexts", store.nextIDs.contexts);
    member(out, "launchers", store.nextIDs.launchers);
    member(out, "menus", store.nextIDs.menus);
    member(out, "palettes", store.nextIDs.palettes);
    member(out, "shortcuts", store.nextIDs.shortcuts);
    out.endObject();
    member(out, "palettes", store.palettes);
    member(out, "preferences", store.preferences.values);
    member(out, "shortcuts", store.shortcuts);
    out.endObject();
}

template <class Out>
void write(Out& out, const Preferences& preferences) {
    write(out, preferences.values);
}

template <class Out>
void write(Out& out, const ChannelConfig& config) {
    out.beginObject();
    member(out, "allowedSenders", config.allowedSenders);
    optionalMember(out, "apiToken", config.apiToken);
    member(out, "commandPrefix", config.commandPrefix);
    member(out, "isEnabled", config.isEnabled);
    optionalMember(out, "outgoingWebhookURL", config.outgoingWebhookURL);
    member(out, "type", std::string(rawWord(config.type)));
    out.endObject();
}

template <class Out>
void write(Out& out, const ChannelStore& store) {
    out.beginObject();
    member(out, "channels", store.channels);
    member(out, "isGloballyEnabled", store.isGloballyEnabled);
    member(out, "telegramAPIBaseURL", store.telegramAPIBaseURL);
    optionalMember(out, "webhookAuthToken", store.webhookAuthToken);
    member(out, "webhookLoopbackOnly", store.webhookLoopbackOnly);
    member(out, "webhookPort", store.webhookPort);
    out.endObject();
}

template <class Out>
void write(Out& out, const ChannelMessage& message) {
    out.beginObject();
    member(out, "channelType", std::string(rawWord(message.channelType)));
    member(out, "id", message.id.string());
    member(out, "isWebhook", message.isWebhook);
    member(out, "receivedAt", referenceSeconds(message.receivedAt));
    member(out, "sender", message.sender);
    optionalMember(out, "senderDisplayName", message.senderDisplayName);
    member(out, "text", message.text);
    out.endObject();
}

template <class Out>
void write(Out& out, const Skill& skill) {
    out.beginObject();
    member(out, "actions", skill.actions);
    member(out, "author", skill.author);
    optionalMember(out, "authorURL", skill.authorURL);
    member(out, "category", std::string(categoryName(skill.category)));
    member(out, "contexts", skill.contexts);
    member(out, "description", skill.description);
    optionalMember(out, "iconName", skill.iconName);
    member(out, "id", skill.id);
    if (skill.installDate) {
        member(out, "installDate", formatISO8601(*skill.installDate));
    }
    member(out, "launchers", skill.launchers);
    optionalMember(out, "minOrvexVersion", skill.minOrvexVersion);
    member(out, "name", skill.name);
    optionalMember(out, "readme", skill.readme);
    member(out, "shortcuts", skill.shortcuts);
    optionalMember(out, "sourceURL", skill.sourceURL);
    member(out, "tags", skill.tags);
    member(out, "version", skill.version);
    out.endObject();
}

template <class Out>
void write(Out& out, const SkillManifest& manifest) {
    out.beginObject();
    member(out, "author", manifest.author);
    member(out, "category", std::string(categoryName(manifest.category)));
    member(out, "description", manifest.description);
    member(out, "downloadURL", manifest.downloadURL);
    member(out, "downloads", manifest.downloads);
    member(out, "iconName", manifest.iconName);
    member(out, "id", manifest.id);
    member(out, "name", manifest.name);
    optionalMember(out, "sha256", manifest.sha256);
    member(out, "stars", manifest.stars);
    member(out, "tags", manifest.tags);
    member(out, "version", manifest.version);
    out.endObject();
}

template <class Out>
void write(Out& out, const InstalledSkillRecord& record) {
    out.beginObject();
    member(out, "actions", record.actionIDs);
    member(out, "contexts", record.contextIDs);
    member(out, "launchers", record.launcherIDs);
    member(out, "shortcuts", record.shortcutIDs);
    member(out, "skillID", record.skillID);
    out.endObject();
}

// ---------------------------------------------------------------------------------------------
// Text

// The text is measured first and then written into a string of exactly its size: a document of
// many megabytes would otherwise pass through ever larger copies of itself.
template <class T>
std::string writeText(const T& value) {
    JsonTextLength length;
    JsonTextWriter<JsonTextLength> measure(length);
    write(measure, value);
    std::string text;
    text.reserve(length.size());
    JsonTextWriter<std::string> writer(text);
    write(writer, value);
    return text;
}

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

// ---------------------------------------------------------------------------------------------
// Reading text and trees

// Takes the parser's events and keeps none; it only learns where the text stops being JSON.
struct FaultLocator {
    size_t byte = 0;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t at, const std::string&, const json::exception&) {
        byte = at;
        return false;
    }
};

// Runs the parser over `text` into `handler`, with the whitespace between tokens compacted.
// Text that is not JSON throws, naming the line and column of the fault in the original text.
template <class Handler>
void parseInto(std::string_view text, Handler& handler) {
    const char* end = text.data() + text.size();
    if (json::sax_parse(JsonCompactingIterator(text.data(), end), JsonCompactingIterator(end, end),
                        &handler)) {
        return;
    }
    FaultLocator locator;
    json::sax_parse(text.begin(), text.end(), &locator);
    throw DocumentDecodingError("", "not valid JSON at " + lineAndColumn(text, locator.byte));
}

// Puts a parsed tree on a tape, walking it with a stack of its own so that no depth of nesting
// can exhaust the call stack.
void appendTree(JsonTape& tape, const json& root) {
    struct Open {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Open> open;
    auto put = [&](const json& value) {
        switch (value.type()) {
            case json::value_t::null:
                tape.null();
                return;
            case json::value_t::boolean:
                tape.boolean(value.get<bool>());
                return;
            case json::value_t::number_integer:
                tape.integer(value.get<int64_t>());
                return;
            case json::value_t::number_unsigned:
                tape.unsignedInteger(value.get<uint64_t>());
                return;
            case json::value_t::number_float:
                tape.number(value.get<double>());
                return;
            case json::value_t::string:
                tape.string(value.get_ref<const std::string&>());
                return;
            case json::value_t::object:
                tape.beginObject();
                open.push_back(Open{&value, value.cbegin()});
                return;
            case json::value_t::array:
                tape.beginArray();
                open.push_back(Open{&value, value.cbegin()});
                return;
            default:
                throw DocumentDecodingError("", "expected JSON values only, found binary data");
        }
    };
    put(root);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            tape.end();
            open.pop_back();
            continue;
        }
        const auto item = top.next++;
        if (top.container->is_object()) {
            tape.key(item.key());
        }
        put(*item);
    }
}

// Reads a whole document while the parser walks its text. Each element of the six collections
// goes onto a small tape, is decoded and is dropped before the next one starts; the rest of the
// document (counters, preferences, anything unknown) goes onto a tape of its own and is read
// last. Neither a tree nor a tape of the whole text ever exists. After the first element that
// cannot be decoded the parser still runs to the end, so that text that is not JSON is reported
// as such first, as it would be by a reader that parses everything before decoding.
class DataStoreStream {
  public:
    using string_t = json::string_t;

    explicit DataStoreStream(std::string_view text) : text_(text) {}

    DataStore read() {
        parseInto(text_, *this);
        if (error_) {
            std::rethrow_exception(error_);
        }
        DataStore store = readDataStore(Value{&rest_, 0}, Path(""));
        for (size_t index = 1; index < kCollections.size(); ++index) {
            if (streamed_[index]) {
                moveCollection(static_cast<Collection>(index), store);
            }
        }
        return store;
    }

    // The parser's events.
    bool null() {
        return scalar([](JsonTape& tape) { tape.null(); });
    }
    bool boolean(bool value) {
        return scalar([value](JsonTape& tape) { tape.boolean(value); });
    }
    bool number_integer(json::number_integer_t value) {
        return scalar([value](JsonTape& tape) { tape.integer(value); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return scalar([value](JsonTape& tape) { tape.unsignedInteger(value); });
    }
    bool number_float(json::number_float_t value, const string_t&) {
        return scalar([value](JsonTape& tape) { tape.number(value); });
    }
    bool string(string_t& value) {
        return scalar([&value](JsonTape& tape) { tape.string(value); });
    }
    bool binary(json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (streaming_ != Collection::none) {
            if (!error_) {
                element_.key(name);
            }
            return true;
        }
        // A collection's key is held back until its value shows whether the member streams.
        pending_ = depth_ == 1 ? collectionNamed(name) : Collection::none;
        if (pending_ == Collection::none) {
            rest_.key(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  private:
    enum class Collection { none, actions, shortcuts, launchers, contexts, menus, palettes };
    static constexpr std::array<std::string_view, 7> kCollections = {
        "", "actions", "shortcuts", "launchers", "contexts", "menus", "palettes"};

    static Collection collectionNamed(std::string_view name) {
        for (size_t index = 1; index < kCollections.size(); ++index) {
            if (kCollections[index] == name) {
                return static_cast<Collection>(index);
            }
        }
        return Collection::none;
    }

    template <class Put>
    bool scalar(Put put) {
        if (streaming_ != Collection::none) {
            if (!error_) {
                put(element_);
            }
            if (depth_ == 2) {
                finishElement();
            }
            return true;
        }
        keepPendingKey();
        put(rest_);
        return true;
    }

    bool open(bool isArray) {
        if (streaming_ != Collection::none) {
            if (!error_) {
                isArray ? element_.beginArray() : element_.beginObject();
            }
        } else if (pending_ != Collection::none && isArray) {
            startStreaming(std::exchange(pending_, Collection::none));
        } else {
            keepPendingKey();
            isArray ? rest_.beginArray() : rest_.beginObject();
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (streaming_ == Collection::none) {
            rest_.end();
        } else if (depth_ == 1) {
            streaming_ = Collection::none;
        } else {
            if (!error_) {
                element_.end();
            }
            if (depth_ == 2) {
                finishElement();
            }
        }
        return true;
    }

    // A collection's member whose value is not an array stays with the rest of the document,
    // whose reader reports it.
    void keepPendingKey() {
        if (pending_ != Collection::none) {
            rest_.key(kCollections[static_cast<size_t>(std::exchange(pending_, Collection::none))]);
        }
    }

    void startStreaming(Collection collection) {
        streaming_ = collection;
        streamed_[static_cast<size_t>(collection)] = true;
        elementIndex_ = 0;
        // Of a repeated key the last counts, as in a parsed tree: what an earlier one collected
        // is swapped out and dropped.
        DataStore dropped;
        moveCollection(collection, dropped);
    }

    void finishElement() {
        if (!error_) {
            try {
                decodeElement();
            } catch (const DocumentDecodingError&) {
                error_ = std::current_exception();
            }
        }
        element_.clear();
        ++elementIndex_;
    }

    void decodeElement() {
        const Path root("");
        const Path collection = root.member(kCollections[static_cast<size_t>(streaming_)]);
        const Path path = collection.element(elementIndex_);
        const Value value{&element_, 0};
        switch (streaming_) {
            case Collection::actions:
                collected_.actions.push_back(readAction(value, path));
                return;
            case Collection::shortcuts:
                collected_.shortcuts.push_back(readShortcut(value, path));
                return;
            case Collection::launchers:
                collected_.launchers.push_back(readLauncher(value, path));
                return;
            case Collection::contexts:
                collected_.contexts.push_back(readContext(value, path));
                return;
            case Collection::menus:
                collected_.menus.push_back(readMenu(value, path));
                return;
            case Collection::palettes:
                collected_.palettes.push_back(readPalette(value, path));
                return;
            case Collection::none:
                return;
        }
    }

    // Moves one collection from what was streamed into `store` (or, with an empty store, resets
    // what was streamed).
    void moveCollection(Collection collection, DataStore& store) {
        switch (collection) {
            case Collection::actions:
                std::swap(store.actions, collected_.actions);
                return;
            case Collection::shortcuts:
                std::swap(store.shortcuts, collected_.shortcuts);
                return;
            case Collection::launchers:
                std::swap(store.launchers, collected_.launchers);
                return;
            case Collection::contexts:
                std::swap(store.contexts, collected_.contexts);
                return;
            case Collection::menus:
                std::swap(store.menus, collected_.menus);
                return;
            case Collection::palettes:
                std::swap(store.palettes, collected_.palettes);
                return;
            case Collection::none:
                return;
        }
    }

    std::string_view text_;
    // Open objects and arrays at the parser's position; 1 inside the document's own object.
    size_t depth_ = 0;
    Collection pending_ = Collection::none;
    Collection streaming_ = Collection::none;
    size_t elementIndex_ = 0;
    std::array<bool, 7> streamed_{};
    JsonTape element_;
    JsonTape rest_;
    DataStore collected_;
    std::exception_ptr error_;
};

template <class T, class Read>
T decodeText(std::string_view text, Read read) {
    if constexpr (std::is_same_v<T, DataStore>) {
        return DataStoreStream(text).read();
    } else {
        JsonTape tape;
        JsonTapeRecorder recorder(tape);
        parseInto(text, recorder);
        return read(Value{&tape, 0}, Path(""));
    }
}

template <class T, class Read>
T decodeTree(const json& value, const std::string& basePath, Read read) {
    JsonTape tape;
    appendTree(tape, value);
    return read(Value{&tape, 0}, Path(basePath));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The public templates, instantiated for each supported type.

#define ORVEX_JSON_CODEC(Type, read)                                      \
    template <>                                                           \
    json toJson<Type>(const Type& value) {                                \
        JsonTreeWriter tree;                                              \
        write(tree, value);                                               \
        return tree.take();                                               \
    }                                                                     \
    template <>                                                           \
    Type fromJson<Type>(const json& value, const std::string& basePath) { \
        return decodeTree<Type>(value, basePath, read);                   \
    }                                                                     \
    template <>                                                           \
    std::string encodeJsonText<Type>(const Type& value) {                 \
        return writeText(value);                                          \
    }                                                                     \
    template <>                                                           \
    Type decodeJsonText<Type>(std::string_view text) {                    \
        return decodeText<Type>(text, read);                              \
    }

ORVEX_JSON_CODEC(DataStore, readDataStore)
ORVEX_JSON_CODEC(Action, readAction)
ORVEX_JSON_CODEC(Shortcut, readShortcut)
ORVEX_JSON_CODEC(Launcher, readLauncher)
ORVEX_JSON_CODEC(Context, readContext)
ORVEX_JSON_CODEC(OXMenu, readMenu)
ORVEX_JSON_CODEC(Palette, readPalette)
ORVEX_JSON_CODEC(AnyCodable, readAny)
ORVEX_JSON_CODEC(Parameters, readParameters)
ORVEX_JSON_CODEC(ChannelStore, readChannelStore)
ORVEX_JSON_CODEC(ChannelConfig, readChannelConfig)
ORVEX_JSON_CODEC(ChannelMessage, readChannelMessage)
ORVEX_JSON_CODEC(Skill, readSkill)
ORVEX_JSON_CODEC(SkillManifest, readSkillManifest)
ORVEX_JSON_CODEC(InstalledSkillRecord, readInstalledSkillRecord)

namespace {
Preferences readPreferences(Value value, const Path& path) {
    return Preferences{readParameters(value, path)};
}
}  // namespace

ORVEX_JSON_CODEC(Preferences, readPreferences)

#undef ORVEX_JSON_CODEC

}  // namespace orvex
