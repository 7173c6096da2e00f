/*
 * Converts one entity at a time between its model type and a YAML node. For writing, writeFields
 * produces the readable members, then withStored reads them back through readFields, compares the
 * result with the entity as JSON and keeps each difference under "stored". For reading, readFields
 * builds the entity from its members and readWithStored lays "stored" over it. The two halves must
 * therefore agree on members and defaults: where they do not, the text grows a "stored" part.
 * Labels and identifiers are translated by the caller's Naming, and nothing is kept between calls.
 */
#include "authoring/ReadableEntities.h"

#include <array>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "authoring/ActionKindWords.h"
#include "authoring/DateNotation.h"
#include "authoring/EntityLabels.h"
#include "authoring/KeyNotation.h"
#include "authoring/YamlValues.h"
#include "model/DocumentCodec.h"
#include "model/KeyCodeMap.h"

namespace orvex::readable {
namespace {

constexpr const char* kStored = "stored";

// Words for the raw numbers of an enumeration; a number without a word is written as itself.
template <class E, size_t N>
using Words = std::array<std::pair<E, const char*>, N>;

// The words are part of the text format: wordNode writes them and wordValue looks them up, so
// changing one makes texts that use it unreadable. The size must equal the number of rows, as a
// larger one would leave rows with a null word for wordValue to compare with.
constexpr Words<StepPolicy, 7> kPolicyWords{{
    {StepPolicy::continueRun, "continue"},
    {StepPolicy::reportCompleted, "report completed"},
    {StepPolicy::reportMessage, "report message"},
    {StepPolicy::stop, "stop"},
    {StepPolicy::reportCompletedAndStop, "report completed and stop"},
    {StepPolicy::reportMessageAndStop, "report message and stop"},
    {StepPolicy::ask, "ask"},
}};
constexpr Words<ApplicationEvent, 4> kApplicationWords{{
    {ApplicationEvent::launched, "launched"},
    {ApplicationEvent::quit, "quit"},
    {ApplicationEvent::becameFrontmost, "becomes frontmost"},
    {ApplicationEvent::stoppedBeingFrontmost, "stops being frontmost"},
}};
constexpr Words<SystemEventKind, 4> kSystemWords{{
    {SystemEventKind::atLogin, "at login"},
    {SystemEventKind::willSleep, "will sleep"},
    {SystemEventKind::didWake, "did wake"},
    {SystemEventKind::willShutdown, "will shut down"},
}};
constexpr Words<NetworkEventKind, 2> kNetworkWords{{
    {NetworkEventKind::connected, "connected"},
    {NetworkEventKind::disconnected, "disconnected"},
}};
constexpr Words<ContextTriggerKind, 2> kContextTriggerWords{{
    {ContextTriggerKind::anyContext, "any context"},
    {ContextTriggerKind::ownContext, "own context"},
}};
constexpr Words<DateOverduePolicy, 3> kOverdueWords{{
    {DateOverduePolicy::skip, "skip"},
    {DateOverduePolicy::ask, "ask"},
    {DateOverduePolicy::runNow, "run now"},
}};

template <class E, size_t N>
YAML::Node wordNode(const Words<E, N>& words, E value) {
    // A value without a word is not an error here. It falls through to its number, which wordValue
    // accepts, so a document with an unfamiliar value can still be written and read.
    for (const auto& [known, word] : words) {
        if (known == value) {
            return YAML::Node(word);
        }
    }
    return YAML::Node(std::to_string(static_cast<int64_t>(value)));
}

template <class E, size_t N>
E wordValue(const Words<E, N>& words, const YAML::Node& node, const std::string& what) {
    // Words are tried first and numbers after. `choices` grows along the way and is complete by
    // the time the error needs it, because only a search without a match gets that far.
    const std::string text = scalarText(node, what);
    std::string choices;
    for (const auto& [known, word] : words) {
        if (text == word) {
            return known;
        }
        choices += (choices.empty() ? "" : ", ") + std::string(word);
    }
    const nlohmann::json number = fromYaml(node);
    // Takes back the numbers wordNode writes: if 9 has no word, "9" becomes the enumeration value
    // 9. A number outside 32 bits, such as 3000000000, is refused with the list of words.
    if (number.is_number_integer() && number.get<int64_t>() >= INT32_MIN &&
        number.get<int64_t>() <= INT32_MAX) {
        return static_cast<E>(number.get<int64_t>());
    }
    failAt(node, what + " is one of: " + choices);
}

// Every member of `node` is one of `known` (and "stored"); a misspelt one is an error at its
// place rather than a setting silently left out.
void requireMembers(const YAML::Node& node, const std::string& what,
                    std::initializer_list<const char*> known) {
    // Checked first, so that callers may look up members by name once this returns.
    if (!node.IsMap()) {
        failAt(node, what + " should be a list of members (name: ..., and so on)");
    }
    for (const auto& entry : node) {
        const std::string key = scalarText(entry.first, "a member's name");
        bool found = key == kStored;
        std::string names;
        for (const char* name : known) {
            found = found || key == name;
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        if (!found) {
            failAt(entry.first,
                   "unknown member '" + key + "' of " + what + " (it has " + names + ")");
        }
    }
}

std::string nameOf(const YAML::Node& node, const std::string& what) {
    if (!node["name"]) {
        failAt(node, what + " needs a name");
    }
    // The number of a label is not part of the name: "Greeting #2" gives the name "Greeting". The
    // caller has used the full label to find the entity before this drops the number.
    return nameOfLabel(scalarText(node["name"], "a name"));
}

// These words serve in messages and also as keys, as in {launcher: Morning, enabled: false}, so
// changing one changes the text format.
const char* kindWord(EntityKind kind) {
    switch (kind) {
        case EntityKind::action:
            return "action";
        case EntityKind::shortcut:
            return "shortcut";
        case EntityKind::launcher:
            return "launcher";
        case EntityKind::context:
            return "context";
        case EntityKind::menu:
            return "menu";
        case EntityKind::palette:
            return "palette";
    }
    return "";
}

// References to launchers and contexts: the label, or {launcher: label, enabled: false}.
template <class Reference>
YAML::Node writeReferences(const std::vector<Reference>& references, EntityKind kind,
                           const Naming& naming) {
    YAML::Node list = flowSequence();
    for (const Reference& reference : references) {
        // When a reference is left out, the list read back is shorter than the original.
        // differences then keeps the original list whole, including the references that do have
        // labels.
        const std::optional<std::string> label = naming.labelOf(kind, reference.id);
        if (!label) {
            continue;  // kept under "stored"
        }
        // A bare label stands for an enabled reference; only a disabled one needs the longer form
        // with a member for it.
        if (reference.isEnabled) {
            list.push_back(textNode(*label));
        } else {
            YAML::Node item(YAML::NodeType::Map);
            item.SetStyle(YAML::EmitterStyle::Flow);
            item[kindWord(kind)] = textNode(*label);
            item["enabled"] = "false";
            list.push_back(item);
        }
    }
    return list;
}

template <class Reference>
std::vector<Reference> readReferences(const YAML::Node& list, EntityKind kind,
                                      const Naming& naming) {
    std::vector<Reference> references;
    // An absent list means no references. The ones the entity had before are not kept, so leaving
    // out "launchers" while merging removes them from that entity.
    if (!list) {
        return references;
    }
    if (!list.IsSequence()) {
        failAt(list, std::string("write the ") + kindWord(kind) + "s as a list: [First, Second]");
    }
    for (const auto& item : list) {
        Reference reference;
        if (item.IsMap()) {
            requireMembers(item, std::string("a ") + kindWord(kind) + " reference",
                           {kindWord(kind), "enabled"});
            reference.id = naming.idOf(kind, item[kindWord(kind)]);
            if (item["enabled"]) {
                reference.isEnabled = booleanValue(item["enabled"], "enabled");
            }
        } else {
            reference.id = naming.idOf(kind, item);
        }
        references.push_back(reference);
    }
    return references;
}

// The count that means endless differs by owner: steps pass -1 and shortcuts pass 0. Reading must
// pass the same number as writing, or "until stopped" comes back as another count.
YAML::Node timesNode(int64_t count, int64_t forever) {
    return count == forever ? YAML::Node("until stopped") : YAML::Node(std::to_string(count));
}

int64_t readTimes(const YAML::Node& node, int64_t forever) {
    // The words are tested before integerValue sees the node, since they are no number. A plain
    // number equal to `forever` has the same effect: "0" for a shortcut also means until stopped.
    if (node.IsScalar() && node.Scalar() == "until stopped") {
        return forever;
    }
    return integerValue(node, "times");
}

YAML::Node flowMap() {
    YAML::Node node(YAML::NodeType::Map);
    node.SetStyle(YAML::EmitterStyle::Flow);
    return node;
}

YAML::Node writeStep(const ActionReference& step, const std::string& label) {
    // A step with nothing special is just its label, which keeps the usual list to one short line
    // a step. The longer form starts as soon as one of the three settings is present.
    if (step.isEnabled && !step.repeat && !step.completion) {
        return textNode(label);
    }
    YAML::Node node(YAML::NodeType::Map);
    node["action"] = textNode(label);
    if (!step.isEnabled) {
        node["enabled"] = "false";
    }
    // The test is whether a repeat exists, not what it holds: a step with a repeat of default
    // values differs from a step without one, and the text has to show that.
    if (step.repeat) {
        YAML::Node repeat = flowMap();
        repeat["times"] = timesNode(step.repeat->count, -1);
        repeat["pause"] = secondsText(step.repeat->delay);
        node["repeat"] = repeat;
    }
    if (step.completion) {
        YAML::Node then = flowMap();
        then["on success"] = wordNode(kPolicyWords, step.completion->onSuccess);
        then["on failure"] = wordNode(kPolicyWords, step.completion->onFailure);
        then["pause"] = secondsText(step.completion->delay);
        node["then"] = then;
    }
    return node;
}

ActionReference readStep(const YAML::Node& node, const Naming& naming) {
    ActionReference step;
    if (!node.IsMap()) {
        // A step that is not a map is taken as the bare label that writeStep produces for a step
        // without settings.
        step.id = naming.idOf(EntityKind::action, node);
        return step;
    }
    requireMembers(node, "a step", {"action", "enabled", "repeat", "then"});
    step.id = naming.idOf(EntityKind::action, node["action"]);
    if (node["enabled"]) {
        step.isEnabled = booleanValue(node["enabled"], "enabled");
    }
    if (const YAML::Node repeat = node["repeat"]) {
        requireMembers(repeat, "a step's repeat", {"times", "pause"});
        // Creating the repeat before looking at its members makes "repeat: {}" a repeat with
        // default values rather than none. "then" below works the same way.
        step.repeat.emplace();
        if (repeat["times"]) {
            step.repeat->count = readTimes(repeat["times"], -1);
        }
        if (repeat["pause"]) {
            step.repeat->delay = floatSeconds(repeat["pause"], "pause");
        }
    }
    if (const YAML::Node then = node["then"]) {
        requireMembers(then, "a step's then", {"on success", "on failure", "pause"});
        step.completion.emplace();
        if (then["on success"]) {
            step.completion->onSuccess = wordValue(kPolicyWords, then["on success"], "on success");
        }
        if (then["on failure"]) {
            step.completion->onFailure = wordValue(kPolicyWords, then["on failure"], "on failure");
        }
        if (then["pause"]) {
            step.completion->delay = floatSeconds(then["pause"], "pause");
        }
    }
    return step;
}

YAML::Node parametersNode(const Parameters& params) {
    return toYaml(toJson(params));
}

Parameters readParameters(const YAML::Node& node) {
    if (!node) {
        return {};
    }
    if (!node.IsMap()) {
        failAt(node, "parameters should be members: name: value");
    }
    // A failed conversion is reported at the place of the parameters in the text, so the reader of
    // the error can find it.
    try {
        return fromJson<Parameters>(fromYaml(node));
    } catch (const std::exception& error) {
        failAt(node, error.what());
    }
}

// The members `original` holds otherwise than `readBack` does, with null for one it lacks; a
// trigger is compared member by member, so that only what the words miss is stored.
nlohmann::json differences(const nlohmann::json& original, const nlohmann::json& readBack) {
    // With {a: 1, b: 2} as original and {b: 3, c: 4} read back, the result is {a: 1, b: 2, c:
    // null}: `a` was lost, `b` came back changed, and `c` must go again. Nested values other than
    // a trigger are kept whole, even if only one part of them differs.
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, value] : original.items()) {
        const auto other = readBack.find(key);
        if (other == readBack.end()) {
            stored[key] = value;
        } else if (*other != value) {
            stored[key] = (key == "trigger" && value.is_object() && other->is_object())
                              ? differences(value, *other)
                              : value;
        }
    }
    for (const auto& [key, value] : readBack.items()) {
        if (!original.contains(key)) {
            stored[key] = nullptr;
        }
    }
    return stored;
}

// The reverse of differences: laying {a: 1, b: 2, c: null} over {b: 3, c: 4} gives {a: 1, b: 2}. A
// null removes the member instead of setting it.
void putBack(nlohmann::json& entity, const nlohmann::json& stored) {
    for (const auto& [key, value] : stored.items()) {
        // Looking up entity[key] adds a null when the entity has no trigger. That null is no
        // object, so the stored trigger is then assigned whole by the last branch.
        if (key == "trigger" && value.is_object() && entity[key].is_object()) {
            putBack(entity[key], value);
        } else if (value.is_null()) {
            entity.erase(key);
        } else {
            entity[key] = value;
        }
    }
}

// Declared ahead because readWithStored and withStored call it; each entity type has its own
// specialisation below. `base` supplies only what the text does not show, while the readable
// members come from the node.
template <class T>
T readFields(const YAML::Node& node, const T& base, const Naming& naming);

// Reads the node's readable members, then what it keeps under "stored".
template <class T>
T readWithStored(const YAML::Node& node, const T& base, const Naming& naming) {
    // The order matters: "stored" is laid over the readable members, so where both speak of the
    // same thing, "stored" wins. Someone who edits a readable member that "stored" also holds sees
    // no change until the stored one is removed.
    T entity = readFields(node, base, naming);
    const YAML::Node stored = node[kStored];
    if (!stored) {
        return entity;
    }
    if (!stored.IsMap()) {
        failAt(stored, "stored holds members of the stored form");
    }
    nlohmann::json json = toJson(entity);
    putBack(json, fromYaml(stored));
    try {
        // The JSON came from the codec itself before putBack changed it, so a decoding error is
        // put down to "stored" and reported there.
        return fromJson<T>(json);
    } catch (const DocumentDecodingError& error) {
        failAt(stored, error.what());
    }
}

// Adds "stored" for whatever reading the node back would not give.
template <class T>
YAML::Node withStored(YAML::Node node, const T& entity, const Naming& naming) {
    nlohmann::json readBack;
    try {
        // The entity serves as its own base, so what readFields takes from the base, such as
        // editorRect, compares equal and is not written under "stored". Text read onto a document
        // without that entity therefore starts with the default for it.
        readBack = toJson(readFields(node, entity, naming));
    } catch (const ReadableFormError&) {
        // If the words cannot be read back, nothing counts as expressed by them, and the empty
        // object makes differences keep the whole entity under "stored".
        readBack = nlohmann::json::object();
    }
    const nlohmann::json stored = differences(toJson(entity), readBack);
    if (!stored.empty()) {
        node[kStored] = toYaml(stored);
    }
    return node;
}

// Actions.

YAML::Node writeFields(const Action& action, const std::string& label, const Naming&) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    node["kind"] = textNode(actionKindWord(action.pluginClass));
    // Left out when empty, because readParameters gives empty parameters for an absent member.
    if (!action.params.empty()) {
        node["parameters"] = parametersNode(action.params);
    }
    return node;
}

template <>
Action readFields(const YAML::Node& node, const Action& base, const Naming&) {
    requireMembers(node, "an action", {"name", "kind", "parameters"});
    // Starts from a new Action, not from a copy of `base`, so a member missing from the text
    // returns to its default instead of keeping its old value. The other specialisations of
    // readFields do the same, and a new field the text does not show has to be copied from `base`
    // here.
    Action action;
    action.id = base.id;
    action.editorRect = base.editorRect;
    action.name = nameOf(node, "an action");
    if (node["kind"]) {
        action.pluginClass = actionKindClass(scalarText(node["kind"], "kind"));
    }
    action.params = readParameters(node["parameters"]);
    return action;
}

// Shortcuts.

YAML::Node writeFields(const Shortcut& shortcut, const std::string& label, const Naming& naming) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    if (!shortcut.isActive) {
        node["active"] = "false";
    }
    if (!shortcut.launchers.empty()) {
        node["launchers"] = writeReferences(shortcut.launchers, EntityKind::launcher, naming);
    }
    if (!shortcut.contexts.empty()) {
        node["while"] = writeReferences(shortcut.contexts, EntityKind::context, naming);
    }
    YAML::Node steps(YAML::NodeType::Sequence);
    for (const ActionReference& step : shortcut.actions) {
        // A step whose action has no label is left out. The list read back is then shorter, so the
        // original list is kept whole under "stored".
        if (const auto stepLabel = naming.labelOf(EntityKind::action, step.id)) {
            steps.push_back(writeStep(step, *stepLabel));
        }
    }
    node["steps"] = steps;
    // Running once without a pause is the default and goes unsaid. Either setting alone brings out
    // both: a count of 0 with no pause gives "until stopped" together with its zero pause.
    if (shortcut.repeatCount != 1 || shortcut.repeatPause != 0) {
        YAML::Node repeat = flowMap();
        repeat["times"] = timesNode(shortcut.repeatCount, 0);
        repeat["pause"] = secondsText(shortcut.repeatPause);
        node["repeat"] = repeat;
    }
    // Written with all three texts even if only one is filled, because readFields takes each of
    // them without testing whether it is there.
    if (shortcut.creatorNote != ShortcutCreatorNote{}) {
        YAML::Node note(YAML::NodeType::Map);
        note["text"] = textNode(shortcut.creatorNote.text);
        note["author"] = textNode(shortcut.creatorNote.author);
        note["source"] = textNode(shortcut.creatorNote.source);
        node["note"] = note;
    }
    return node;
}

template <>
Shortcut readFields(const YAML::Node& node, const Shortcut& base, const Naming& naming) {
    requireMembers(node, "a shortcut",
                   {"name", "active", "launchers", "while", "steps", "repeat", "note"});
    Shortcut shortcut;
    // Identifier, editor position and icon do not appear in the text, so they come from the base;
    // for a new shortcut that is an empty one with only its identifier set.
    shortcut.id = base.id;
    shortcut.editorRect = base.editorRect;
    shortcut.iconData = base.iconData;
    shortcut.name = nameOf(node, "a shortcut");
    if (node["active"]) {
        shortcut.isActive = booleanValue(node["active"], "active");
    }
    shortcut.launchers =
        readReferences<LauncherReference>(node["launchers"], EntityKind::launcher, naming);
    shortcut.contexts =
        readReferences<ContextReference>(node["while"], EntityKind::context, naming);
    if (const YAML::Node steps = node["steps"]) {
        if (!steps.IsSequence()) {
            failAt(steps, "steps should be a list, one action a line: - Type a greeting");
        }
        for (const auto& step : steps) {
            shortcut.actions.push_back(readStep(step, naming));
        }
    }
    if (const YAML::Node repeat = node["repeat"]) {
        requireMembers(repeat, "a shortcut's repeat", {"times", "pause"});
        if (repeat["times"]) {
            shortcut.repeatCount = readTimes(repeat["times"], 0);
        }
        if (repeat["pause"]) {
            shortcut.repeatPause = floatSeconds(repeat["pause"], "pause");
        }
    }
    if (const YAML::Node note = node["note"]) {
        requireMembers(note, "a note", {"text", "author", "source"});
        shortcut.creatorNote.text = scalarText(note["text"], "text");
        shortcut.creatorNote.author = scalarText(note["author"], "author");
        shortcut.creatorNote.source = scalarText(note["source"], "source");
    }
    return shortcut;
}

// Launchers.

// The strokes as the notation shows them: modifier bits the matcher ignores left out.
std::vector<HotkeyStroke> shownStrokes(const HotkeyTrigger& hotkey) {
    std::vector<HotkeyStroke> strokes = hotkey.allStrokes();
    for (HotkeyStroke& stroke : strokes) {
        // Works on the copy from allStrokes, so the trigger keeps its raw modifiers. Writing and
        // the comparison in readHotkey both use this masked form, otherwise unchanged keys could
        // look changed.
        stroke.modifiers &= kModifierMask;
    }
    return strokes;
}

void hotkeyFields(YAML::Node& node, const HotkeyTrigger& hotkey) {
    // All strokes of a sequence and the hold go into one "keys" text; the remaining members appear
    // only where they depart from the usual.
    const KeyNotation keys{.strokes = shownStrokes(hotkey), .holdDuration = hotkey.holdDuration};
    node["keys"] = textNode(keyNotationText(keys));
    if (hotkey.releaseOnly) {
        node["on release"] = "true";
    }
    if (hotkey.repeatEnabled) {
        node["repeats"] = "true";
    }
    if (hotkey.repeatDelay) {
        node["repeat delay"] = secondsText(*hotkey.repeatDelay);
    }
    // A pause of 0.5 goes unsaid, so this number has to match what a new HotkeyTrigger holds. If
    // the two part, the pause ends up under "stored" instead.
    if (hotkey.sequenceTimeout != 0.5) {
        node["sequence pause"] = secondsText(hotkey.sequenceTimeout);
    }
}

HotkeyTrigger readHotkey(const YAML::Node& node, const TriggerType& base) {
    HotkeyTrigger hotkey;
    const KeyNotationReading reading = readKeyNotation(scalarText(node["keys"], "keys"));
    if (!reading.keys || reading.keys->strokes.empty()) {
        failAt(node["keys"], reading.problem);
    }
    const std::vector<HotkeyStroke>& strokes = reading.keys->strokes;
    // Keys written as they were keep how they were stored (device bits of the modifiers, a
    // second stroke kept as a sequence's), so that a stale copy of those never overrides keys
    // the user changed.
    const auto* before = std::get_if<HotkeyTrigger>(&base);
    // The comparison is on the strokes alone, in masked form. If they match, the raw fields of the
    // old trigger are copied as one set, never mixed with fields derived from the text.
    if (before && shownStrokes(*before) == strokes) {
        hotkey.keycode = before->keycode;
        hotkey.modifiers = before->modifiers;
        hotkey.secondKeycode = before->secondKeycode;
        hotkey.secondModifiers = before->secondModifiers;
        hotkey.sequenceStrokes = before->sequenceStrokes;
    } else {
        // Spreads the strokes over the trigger's fields: of three strokes, the first fills keycode
        // and modifiers, the second secondKeycode and secondModifiers, and the third is the single
        // entry of sequenceStrokes. With two strokes, begin() + 2 equals end() and sequenceStrokes
        // stays empty.
        hotkey.keycode = strokes[0].keycode;
        hotkey.modifiers = strokes[0].modifiers;
        if (strokes.size() > 1) {
            hotkey.secondKeycode = strokes[1].keycode;
            // A second stroke without modifiers leaves secondModifiers as a new trigger has it,
            // rather than setting it to 0.
            if (strokes[1].modifiers != 0) {
                hotkey.secondModifiers = strokes[1].modifiers;
            }
            hotkey.sequenceStrokes.assign(strokes.begin() + 2, strokes.end());
        }
    }
    // Taken from the text in both cases, so adding or removing "hold" takes effect even when the
    // strokes are the same.
    hotkey.holdDuration = reading.keys->holdDuration;
    if (node["on release"]) {
        hotkey.releaseOnly = booleanValue(node["on release"], "on release");
    }
    if (node["repeats"]) {
        hotkey.repeatEnabled = booleanValue(node["repeats"], "repeats");
    }
    if (node["repeat delay"]) {
        hotkey.repeatDelay = floatSeconds(node["repeat delay"], "repeat delay");
    }
    if (node["sequence pause"]) {
        hotkey.sequenceTimeout = doubleSeconds(node["sequence pause"], "sequence pause");
    }
    return hotkey;
}

void dateFields(YAML::Node& node, const DateTrigger& date) {
    // Words that would not read back (a time or an interval with odd text in it) give way to
    // plain ones, and "stored" keeps the rest.
    DateTrigger check;
    const std::string when = dateWhenText(date);
    // readDateWhen returns a problem or nothing, so a true result here means the words failed.
    // `check` only receives the trial reading and is then dropped.
    node["when"] = textNode(readDateWhen(when, check) ? "every day at 00:00" : when);
    if (date.overduePolicy != DateOverduePolicy::skip) {
        node["missed"] = wordNode(kOverdueWords, date.overduePolicy);
    }
    const std::string repeat = dateRepeatText(date);
    // A repeat that fails its trial reading is left out altogether, and differences then finds it
    // missing and keeps it under "stored".
    if (date.repeatMode != DateRepeatMode::none && !readDateRepeat(repeat, check)) {
        node["repeat"] = textNode(repeat);
    }
}

DateTrigger readDate(const YAML::Node& node) {
    // "when" and "repeat" are read into the same trigger, each filling in its share. A missing
    // "missed" leaves the default policy, matching dateFields, which does not write skip.
    DateTrigger date;
    if (const auto problem = readDateWhen(scalarText(node["when"], "when"), date)) {
        failAt(node["when"], *problem);
    }
    if (node["missed"]) {
        date.overduePolicy = wordValue(kOverdueWords, node["missed"], "missed");
    }
    if (node["repeat"]) {
        if (const auto problem = readDateRepeat(scalarText(node["repeat"], "repeat"), date)) {
            failAt(node["repeat"], *problem);
        }
    }
    return date;
}

YAML::Node writeFields(const Launcher& launcher, const std::string& label, const Naming&) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    // No member names the type of most triggers: the reader tells it from the member that is
    // present, such as "keys" or "when". Each type therefore needs a member of its own, and only
    // the last two use "type".
    std::visit(
        [&node](const auto& trigger) {
            using T = std::decay_t<decltype(trigger)>;
            if constexpr (std::is_same_v<T, HotkeyTrigger>) {
                hotkeyFields(node, trigger);
            } else if constexpr (std::is_same_v<T, DateTrigger>) {
                dateFields(node, trigger);
            } else if constexpr (std::is_same_v<T, ApplicationTrigger>) {
                node["application"] = textNode(trigger.applicationPath);
                node["event"] = wordNode(kApplicationWords, trigger.event);
            } else if constexpr (std::is_same_v<T, SystemTrigger>) {
                node["system"] = wordNode(kSystemWords, trigger.event);
            } else if constexpr (std::is_same_v<T, ContextTrigger>) {
                node["context"] = wordNode(kContextTriggerWords, trigger.kind);
            } else if constexpr (std::is_same_v<T, NetworkTrigger>) {
                node["network"] = wordNode(kNetworkWords, trigger.event);
            } else if constexpr (std::is_same_v<T, UsbTrigger>) {
                node["type"] = "usb";
            } else {
                // Takes every trigger type not named above, so a type added to the variant would
                // be written as "calendar" until it gets its own branch here and in readFields.
                node["type"] = "calendar";
            }
        },
        launcher.trigger);
    return node;
}

template <>
Launcher readFields(const YAML::Node& node, const Launcher& base, const Naming&) {
    requireMembers(
        node, "a launcher",
        {"name", "keys", "on release", "repeats", "repeat delay", "sequence pause", "when",
         "missed", "repeat", "application", "event", "system", "context", "network", "type"});
    Launcher launcher;
    launcher.id = base.id;
    launcher.editorRect = base.editorRect;
    launcher.name = nameOf(node, "a launcher");
    // The first of these members that is present decides the type, in this order. Only a hotkey
    // gets the old trigger, because only its text leaves out raw details worth keeping.
    if (node["keys"]) {
        launcher.trigger = readHotkey(node, base.trigger);
    } else if (node["when"]) {
        launcher.trigger = readDate(node);
    } else if (node["application"]) {
        ApplicationTrigger application;
        application.applicationPath = scalarText(node["application"], "application");
        // Without "event" the trigger keeps its default event; writeFields writes the event each
        // time.
        if (node["event"]) {
            application.event = wordValue(kApplicationWords, node["event"], "event");
        }
        launcher.trigger = application;
    } else if (node["system"]) {
        launcher.trigger = SystemTrigger{wordValue(kSystemWords, node["system"], "system")};
    } else if (node["context"]) {
        launcher.trigger =
            ContextTrigger{wordValue(kContextTriggerWords, node["context"], "context")};
    } else if (node["network"]) {
        launcher.trigger = NetworkTrigger{wordValue(kNetworkWords, node["network"], "network")};
    } else if (node["type"] && scalarText(node["type"], "type") == "usb") {
        launcher.trigger = UsbTrigger{};
    } else if (node["type"] && scalarText(node["type"], "type") == "calendar") {
        launcher.trigger = CalendarTrigger{};
    } else {
        failAt(node,
               "a launcher says what fires it: keys (Ctrl+Alt+G), when (weekdays at 08:30), "
               "application, system, context or network");
    }
    return launcher;
}

// Contexts.

constexpr Words<ContextCondition, 4> kConditionWords{{
    {ContextCondition::applicationFrontmost, " is frontmost"},
    {ContextCondition::applicationNotFrontmost, " is not frontmost"},
    {ContextCondition::applicationRunning, " is running"},
    {ContextCondition::applicationNotRunning, " is not running"},
}};

YAML::Node writeFields(const Context& context, const std::string& label, const Naming&) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    // "always" also stands in for a condition outside the table, and the reading back in
    // withStored then shows the difference and keeps the real value under "stored".
    std::string when = "always";
    for (const auto& [condition, words] : kConditionWords) {
        // Without an application the condition is kept under "stored".
        if (condition == context.condition && !context.applicationPath.empty()) {
            // The words begin with a space, so plain joining gives "gedit is frontmost", and
            // cutting the same words off gives the application back.
            when = context.applicationPath + words;
        }
    }
    node["when"] = textNode(when);
    return node;
}

template <>
Context readFields(const YAML::Node& node, const Context& base, const Naming&) {
    requireMembers(node, "a context", {"name", "when"});
    Context context;
    context.id = base.id;
    context.editorRect = base.editorRect;
    context.name = nameOf(node, "a context");
    // No "when" means the same as "always": the condition and application of a new Context.
    const std::string when = node["when"] ? scalarText(node["when"], "when") : "always";
    if (when == "always") {
        return context;
    }
    for (const auto& [condition, words] : kConditionWords) {
        const std::string ending = words;
        // Matching the end lets the application itself contain " is ". "gedit is running" has 16
        // characters and its ending 11, which leaves the first 5, "gedit". The size test refuses
        // an ending with no application before it. No ending is the end of another, so the order
        // of the table does not matter.
        if (when.size() > ending.size() && when.ends_with(ending)) {
            context.condition = condition;
            context.applicationPath = when.substr(0, when.size() - ending.size());
            return context;
        }
    }
    failAt(node["when"],
           "a context reads \"always\", or names an application: \"gedit is frontmost\", \"is "
           "not frontmost\", \"is running\" or \"is not running\"");
}

// Menus and palettes: items that run an action or a shortcut, open a menu, or separate.

template <class Item>
YAML::Node writeItems(const std::vector<Item>& items, const Naming& naming) {
    YAML::Node list(YAML::NodeType::Sequence);
    for (const Item& item : items) {
        YAML::Node node = flowMap();
        // Used as a number because menu and palette items have different kind types. The numbers
        // 0, 1 and 2 stand for an action, a shortcut and a menu, so they must follow the values of
        // both enumerations.
        const auto kind = static_cast<int32_t>(item.kind);
        if constexpr (std::is_same_v<Item, MenuItem>) {
            if (item.kind == MenuItemKind::separator) {
                node["separator"] = textNode(item.separatorLabel);
            }
        }
        // A palette item stops at 1, as palettes open no menus. A kind outside the range gets no
        // target, and the item is then written only if it is a separator.
        if (kind >= 0 && kind <= (std::is_same_v<Item, MenuItem> ? 2 : 1)) {
            const EntityKind target = kind == 0   ? EntityKind::action
                                      : kind == 1 ? EntityKind::shortcut
                                                  : EntityKind::menu;
            if (const auto label = naming.labelOf(target, item.targetID)) {
                node[kindWord(target)] = textNode(*label);
            }
        }
        // An item with nothing to name it would be refused by readItems, so it is left out, and
        // the shorter list makes differences keep the original one.
        if (node.size() == 0) {
            continue;  // kept under "stored"
        }
        if (!item.isShown) {
            node["shown"] = "false";
        }
        if (!item.params.empty()) {
            node["parameters"] = parametersNode(item.params);
        }
        list.push_back(node);
    }
    return list;
}

template <class Item>
std::vector<Item> readItems(const YAML::Node& list, const Naming& naming) {
    std::vector<Item> items;
    if (!list) {
        return items;
    }
    if (!list.IsSequence()) {
        failAt(list, "items should be a list: - shortcut: Greeting");
    }
    constexpr bool isMenu = std::is_same_v<Item, MenuItem>;
    for (const auto& node : list) {
        // Palettes get the shorter list of members, so "menu" or "separator" in a palette is
        // reported as unknown instead of being ignored.
        if constexpr (isMenu) {
            requireMembers(node, "an item",
                           {"action", "shortcut", "menu", "separator", "shown", "parameters"});
        } else {
            requireMembers(node, "an item", {"action", "shortcut", "shown", "parameters"});
        }
        Item item;
        // The first target found decides, in the order action, shortcut, menu, separator. decltype
        // picks the enumeration that belongs to the item, so one body serves menus and palettes.
        if (node["action"]) {
            item.kind = decltype(item.kind)::action;
            item.targetID = naming.idOf(EntityKind::action, node["action"]);
        } else if (node["shortcut"]) {
            item.kind = decltype(item.kind)::shortcut;
            item.targetID = naming.idOf(EntityKind::shortcut, node["shortcut"]);
        } else if constexpr (isMenu) {
            if (node["menu"]) {
                item.kind = MenuItemKind::submenu;
                item.targetID = naming.idOf(EntityKind::menu, node["menu"]);
            } else if (node["separator"]) {
                item.kind = MenuItemKind::separator;
                item.separatorLabel = scalarText(node["separator"], "separator");
            } else {
                failAt(node, "an item names an action, a shortcut, a menu or a separator");
            }
        } else {
            failAt(node, "an item names an action or a shortcut");
        }
        if (node["shown"]) {
            item.isShown = booleanValue(node["shown"], "shown");
        }
        item.params = readParameters(node["parameters"]);
        items.push_back(std::move(item));
    }
    return items;
}

// The part that menus and palettes share. Empty lists go unsaid, since readHolderFields reads an
// absent list as an empty one.
template <class Holder>
void writeHolderFields(YAML::Node& node, const Holder& holder, const Naming& naming) {
    if (!holder.items.empty()) {
        node["items"] = writeItems(holder.items, naming);
    }
    if (!holder.launchers.empty()) {
        node["launchers"] = writeReferences(holder.launchers, EntityKind::launcher, naming);
    }
    if (!holder.contexts.empty()) {
        node["while"] = writeReferences(holder.contexts, EntityKind::context, naming);
    }
}

// Item cannot be deduced from the arguments, so callers name it together with the holder. The
// three lists are replaced outright, not added to.
template <class Holder, class Item>
void readHolderFields(const YAML::Node& node, Holder& holder, const Naming& naming) {
    holder.items = readItems<Item>(node["items"], naming);
    holder.launchers =
        readReferences<LauncherReference>(node["launchers"], EntityKind::launcher, naming);
    holder.contexts = readReferences<ContextReference>(node["while"], EntityKind::context, naming);
}

YAML::Node writeFields(const OXMenu& menu, const std::string& label, const Naming& naming) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    if (menu.isMainMenu) {
        node["main"] = "true";
    }
    writeHolderFields(node, menu, naming);
    return node;
}

template <>
OXMenu readFields(const YAML::Node& node, const OXMenu& base, const Naming& naming) {
    requireMembers(node, "a menu", {"name", "main", "items", "launchers", "while"});
    OXMenu menu;
    menu.id = base.id;
    menu.editorRect = base.editorRect;
    menu.iconData = base.iconData;
    menu.name = nameOf(node, "a menu");
    if (node["main"]) {
        menu.isMainMenu = booleanValue(node["main"], "main");
    }
    readHolderFields<OXMenu, MenuItem>(node, menu, naming);
    return menu;
}

YAML::Node writeFields(const Palette& palette, const std::string& label, const Naming& naming) {
    YAML::Node node(YAML::NodeType::Map);
    node["name"] = textNode(label);
    // One column is the default and goes unsaid; a palette of 3 gets "columns: 3".
    if (palette.itemsInWidth != 1) {
        node["columns"] = std::to_string(palette.itemsInWidth);
    }
    writeHolderFields(node, palette, naming);
    return node;
}

template <>
Palette readFields(const YAML::Node& node, const Palette& base, const Naming& naming) {
    requireMembers(node, "a palette", {"name", "columns", "items", "launchers", "while"});
    Palette palette;
    palette.id = base.id;
    palette.editorRect = base.editorRect;
    palette.name = nameOf(node, "a palette");
    if (node["columns"]) {
        palette.itemsInWidth = integerValue(node["columns"], "columns");
    }
    readHolderFields<Palette, PaletteItem>(node, palette, naming);
    return palette;
}

}  // namespace

// The node from writeFields is complete for a reader of the text; withStored then adds what would
// be lost. Its trial reading calls naming.idOf, so a Naming given here needs both directions.
template <class T>
YAML::Node writeEntity(const T& entity, const std::string& label, const Naming& naming) {
    return withStored(writeFields(entity, label, naming), entity, naming);
}

// `base` is the entity the label matched, or an empty one with its identifier set. This may throw
// ReadableFormError, and `base` is left as it was.
template <class T>
T readEntity(const YAML::Node& node, const T& base, const Naming& naming) {
    return readWithStored(node, base, naming);
}

// The two templates are defined here and not in a header, so other sources can use them only for
// the types instantiated below. A further entity type needs a writeFields overload, a readFields
// specialisation and a line here.
#define ORVEX_READABLE_ENTITY(T)                                                  \
    template YAML::Node writeEntity(const T&, const std::string&, const Naming&); \
    template T readEntity(const YAML::Node&, const T&, const Naming&);
ORVEX_READABLE_ENTITY(Action)
ORVEX_READABLE_ENTITY(Shortcut)
ORVEX_READABLE_ENTITY(Launcher)
ORVEX_READABLE_ENTITY(Context)
ORVEX_READABLE_ENTITY(OXMenu)
ORVEX_READABLE_ENTITY(Palette)
#undef ORVEX_READABLE_ENTITY

}  // namespace orvex::readable
