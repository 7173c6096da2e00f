/*
 * Writes a whole document, or chosen shortcuts with what they use, as YAML text, and reads such
 * text onto a base document. Both directions walk the collections through forEachCollection and
 * leave single entities to writeEntity and readEntity, giving them a Naming that translates
 * between labels and identifiers. Reading takes two passes: the first gives each entity of the
 * text a slot and an identifier, the second fills the slots, so a reference may point further
 * down. The base stays unchanged, as the result is a separate DataStore. placeOfPath leads from a
 * path in a store back to a line of the text.
 */
#include "authoring/ReadableDocument.h"

#include <yaml-cpp/yaml.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>

#include "authoring/EntityLabels.h"
#include "authoring/ReadableEntities.h"
#include "authoring/ReadableFormError.h"
#include "authoring/YamlValues.h"
#include "model/DocumentCodec.h"

namespace orvex {
namespace {

using namespace readable;

constexpr const char* kHeader =
    "Orvex document, readable form (docs/readable-form.md). Entities refer to each other by "
    "name; \"Name #2\" is the second of that name.";

// Calls `visit(kind, section, collection)` for each kind, in the order the text shows them.
template <class Store, class Visit>
void forEachCollection(Store& store, Visit&& visit) {
    // The section names are the keys of the YAML text, and placeOfPath compares them with the
    // start of a path. The set of known sections in read repeats them, so a section added here
    // must be added there too, or read refuses it.
    visit(EntityKind::shortcut, "shortcuts", store.shortcuts);
    visit(EntityKind::launcher, "launchers", store.launchers);
    visit(EntityKind::action, "actions", store.actions);
    visit(EntityKind::context, "contexts", store.contexts);
    visit(EntityKind::menu, "menus", store.menus);
    visit(EntityKind::palette, "palettes", store.palettes);
}

// The value of the kind is the index, so the words must stand in the order of EntityKind: a kind
// of value 2 gives "launcher".
const char* kindWord(EntityKind kind) {
    constexpr const char* words[] = {"action",  "shortcut", "launcher",
                                     "context", "menu",     "palette"};
    return words[static_cast<int>(kind)];
}

// The labels of a document's entities, each kind in storage order.
class DocumentLabels {
  public:
    // Copies names and identifiers as they are now, so later changes to the store do not show
    // here. All names of a kind are labelled together, because a name needs a number only when
    // another entity shares it.
    explicit DocumentLabels(const DataStore& store) {
        forEachCollection(store, [this](EntityKind kind, const char*, const auto& entities) {
            std::vector<std::string> names;
            for (const auto& entity : entities) {
                names.push_back(entity.name);
                ids_[kind].push_back(entity.id);
            }
            labels_[kind] = entityLabels(names);
        });
    }

    const std::string& label(EntityKind kind, size_t index) const {
        return labels_.at(kind).at(index);
    }
    // The label of the first entity with the identifier: the one references reach.
    std::optional<std::string> labelOf(EntityKind kind, EntityID id) const {
        const auto& ids = ids_.at(kind);
        for (size_t index = 0; index < ids.size(); ++index) {
            if (ids[index] == id) {
                return labels_.at(kind)[index];
            }
        }
        return std::nullopt;
    }
    // Only an exact label matches. With entities labelled "Greeting #1" and "Greeting #2", asking
    // for "Greeting" finds none while countNamed gives 2; read uses both to tell an ambiguous name
    // from an unknown one.
    std::optional<size_t> indexOf(EntityKind kind, const std::string& label) const {
        const auto& labels = labels_.at(kind);
        for (size_t index = 0; index < labels.size(); ++index) {
            if (labels[index] == label) {
                return index;
            }
        }
        return std::nullopt;
    }
    // How many entities of the kind are named `name`.
    size_t countNamed(EntityKind kind, const std::string& name) const {
        size_t count = 0;
        for (const std::string& label : labels_.at(kind)) {
            count += nameOfLabel(label) == name ? 1 : 0;
        }
        return count;
    }
    EntityID id(EntityKind kind, size_t index) const { return ids_.at(kind).at(index); }

  private:
    // Both maps keep storage order, so one position means the same entity in either list and in
    // the store's collection.
    std::map<EntityKind, std::vector<std::string>> labels_;
    std::map<EntityKind, std::vector<EntityID>> ids_;
};

// Picks a collection by entity type at compile time. The generic visitor in read needs this to
// reach the base's vector of the type it is visiting in the result.
template <class Entity>
const std::vector<Entity>& collectionOf(const DataStore& store);
template <>
const std::vector<Action>& collectionOf(const DataStore& store) {
    return store.actions;
}
template <>
const std::vector<Shortcut>& collectionOf(const DataStore& store) {
    return store.shortcuts;
}
template <>
const std::vector<Launcher>& collectionOf(const DataStore& store) {
    return store.launchers;
}
template <>
const std::vector<Context>& collectionOf(const DataStore& store) {
    return store.contexts;
}
template <>
const std::vector<OXMenu>& collectionOf(const DataStore& store) {
    return store.menus;
}
template <>
const std::vector<Palette>& collectionOf(const DataStore& store) {
    return store.palettes;
}

// The kind is known only at run time and the collections differ in type, so all are visited and
// the matching one answers. An index past its end throws std::out_of_range.
EntityID idAt(const DataStore& store, EntityKind wanted, size_t index) {
    EntityID id = 0;
    forEachCollection(store, [&](EntityKind kind, const char*, const auto& entities) {
        if (kind == wanted) {
            id = entities.at(index).id;
        }
    });
    return id;
}

YAML::Node loadText(std::string_view text) {
    try {
        return YAML::Load(std::string(text));
    } catch (const YAML::ParserException& error) {
        throw ReadableFormError(error.mark.line + 1, error.mark.column + 1, error.msg);
    }
}

std::string render(const DataStore& store,
                   const std::optional<std::set<std::pair<EntityKind, EntityID>>>& only) {
    // Labels are worked out over the whole store even when `only` picks a few entities, so a
    // shortcut shown alone as "Greeting #2" still matches its own entity when the text is applied
    // to the document.
    const DocumentLabels labels(store);
    const Naming naming{
        .labelOf = [&labels](EntityKind kind, EntityID id) { return labels.labelOf(kind, id); },
        .idOf =
            [&labels](EntityKind kind, const YAML::Node& node) {
                // Writing needs this direction too: writeEntity reads its own node back to see
                // what the words miss, and the labels it has just written are resolved here.
                const auto index = labels.indexOf(kind, scalarText(node, "a name"));
                if (!index) {
                    failAt(node, std::string("no ") + kindWord(kind) + " has this name");
                }
                return labels.id(kind, *index);
            }};
    YAML::Node root(YAML::NodeType::Map);
    forEachCollection(store, [&](EntityKind kind, const char* section, const auto& entities) {
        YAML::Node list(YAML::NodeType::Sequence);
        for (size_t index = 0; index < entities.size(); ++index) {
            // Identifiers are counted per kind, so an action and a launcher may share a number;
            // the pair keeps them apart.
            if (!only || only->contains({kind, entities[index].id})) {
                list.push_back(writeEntity(entities[index], labels.label(kind, index), naming));
            }
        }
        if (list.size() > 0) {
            root[section] = list;
        }
    });
    if (!only && !store.preferences.values.empty()) {
        root["preferences"] = toYaml(toJson(store.preferences.values));
    }
    return emitYaml(root, kHeader);
}

// One entity of the text: its node, its label, and where it lands in the result.
struct TextEntity {
    YAML::Node node;
    std::string label;
    size_t index = 0;
};

enum class Mode { replace, merge };

// Replacing builds the result in the order of the text; merging keeps the base's order and puts
// new entities at the end. With A and B in the base and B and C in the text, replacing gives B, C
// and merging gives A, B, C, with B read anew in its old place.
DataStore read(std::string_view text, const DataStore& base, Mode mode) {
    const YAML::Node root = loadText(text);
    if (root && !root.IsNull() && !root.IsMap()) {
        failAt(root, "the document is a set of sections: shortcuts:, launchers:, actions:, ...");
    }
    const std::set<std::string> sections = {"shortcuts", "launchers", "actions",    "contexts",
                                            "menus",     "palettes",  "preferences"};
    if (root.IsMap()) {
        for (const auto& entry : root) {
            const std::string key = scalarText(entry.first, "a section's name");
            // A misspelt section is refused rather than passed over, since in replace mode the
            // entities meant for it would vanish without a word.
            if (!sections.contains(key)) {
                failAt(entry.first, "unknown section '" + key +
                                        "' (the sections are shortcuts, launchers, actions, "
                                        "contexts, menus, palettes and preferences)");
            }
        }
    }
    const DocumentLabels baseLabels(base);
    DataStore result;
    if (mode == Mode::merge) {
        result = base;
    } else {
        // The counters carry over though the entities do not, so new entities are numbered on from
        // the base's count.
        result.nextIDs = base.nextIDs;
    }
    std::map<EntityKind, std::vector<TextEntity>> textEntities;
    // First every entity's place and identifier, so that references may point anywhere.
    forEachCollection(result, [&](EntityKind kind, const char* section, auto& entities) {
        const YAML::Node list = root.IsMap() ? root[section] : YAML::Node();
        // A section that is absent or has nothing after its colon adds no entities: merging leaves
        // the kind as it was, replacing leaves it empty.
        if (!list || list.IsNull()) {
            return;
        }
        if (!list.IsSequence()) {
            failAt(list, std::string(section) + " should be a list: one \"- name: ...\" each");
        }
        std::set<std::string> seen;
        std::vector<size_t> fresh;
        for (const auto& node : list) {
            if (!node.IsMap() || !node["name"]) {
                failAt(node, std::string("each of the ") + section + " needs a name: - name: ...");
            }
            const std::string label = scalarText(node["name"], "a name");
            // References and the match with the base go by label alone, so a label may stand only
            // once in a section.
            if (!seen.insert(label).second) {
                failAt(node["name"], std::string("two ") + section + " are called '" + label +
                                         "' here; give one another name, or tell them apart as '" +
                                         label + " #1' and '" + label + " #2'");
            }
            const std::optional<size_t> known = baseLabels.indexOf(kind, label);
            // A bare name shared by several base entities could mean any of them, so merging asks
            // for a number instead of adding one more. In replace mode such a label counts as a
            // new entity.
            if (mode == Mode::merge && !known && nameOfLabel(label) == label &&
                baseLabels.countNamed(kind, label) > 1) {
                failAt(node["name"], "the document has " +
                                         std::to_string(baseLabels.countNamed(kind, label)) + " " +
                                         section + " called '" + label + "'; write '" + label +
                                         " #1', '" + label + " #2'... to say which");
            }
            TextEntity entity{node, label, 0};
            using Entity = typename std::decay_t<decltype(entities)>::value_type;
            if (mode == Mode::merge && known) {
                entity.index = *known;
            } else {
                entity.index = entities.size();
                // Until the second pass this is an empty entity with just an identifier, which is
                // all that a reference to it needs.
                entities.push_back(Entity{});
                if (known) {
                    entities.back().id = baseLabels.id(kind, *known);
                } else {
                    fresh.push_back(entity.index);
                }
            }
            textEntities[kind].push_back(entity);
        }
        // New identifiers are taken after the whole list has been walked, when the matched
        // entities already hold theirs.
        for (const size_t index : fresh) {
            entities[index].id = result.takeNextID(kind);
        }
    });
    // Labels in the text win over those in the base. labelOf stays empty because reading only
    // turns labels into identifiers.
    const Naming naming{
        .labelOf = {}, .idOf = [&](EntityKind kind, const YAML::Node& node) -> EntityID {
            const std::string label =
                scalarText(node, std::string("a ") + kindWord(kind) + "'s name");
            for (const TextEntity& entity : textEntities[kind]) {
                if (entity.label == label) {
                    return idAt(result, kind, entity.index);
                }
            }
            // In replace mode the base is not searched: an entity the text leaves out is not in
            // the result, so a reference to it would point to nothing.
            if (mode == Mode::merge) {
                if (const auto index = baseLabels.indexOf(kind, label)) {
                    return baseLabels.id(kind, *index);
                }
                if (const size_t count = baseLabels.countNamed(kind, label); count > 1) {
                    failAt(node, "the document has " + std::to_string(count) + " " +
                                     kindWord(kind) + "s called '" + label + "'; write '" + label +
                                     " #1', '" + label + " #2'... to say which");
                }
            }
            failAt(node, std::string("no ") + kindWord(kind) + " is called '" + label + "'");
        }};
    forEachCollection(result, [&](EntityKind kind, const char*, auto& entities) {
        for (const TextEntity& entity : textEntities[kind]) {
            using Entity = typename std::decay_t<decltype(entities)>::value_type;
            // `start` supplies what the text does not show. When merging, the slot of a matched
            // entity still holds the base's version; when replacing, it holds only an identifier,
            // so the base's version is fetched by label.
            Entity start = entities[entity.index];
            if (mode == Mode::replace) {
                if (const auto known = baseLabels.indexOf(kind, entity.label)) {
                    start = collectionOf<Entity>(base)[*known];
                }
            }
            entities[entity.index] = readEntity(entity.node, start, naming);
        }
    });
    if (const YAML::Node preferences = root.IsMap() ? root["preferences"] : YAML::Node()) {
        if (!preferences.IsMap()) {
            failAt(preferences, "preferences should be members: name: value");
        }
        Parameters values;
        try {
            values = fromJson<Parameters>(fromYaml(preferences));
        } catch (const std::exception& error) {
            failAt(preferences, error.what());
        }
        // With {a: 1, b: 2} in the base and {b: 3} in the text, merging gives {a: 1, b: 3} and
        // replacing gives {b: 3}.
        if (mode == Mode::merge) {
            for (auto& [key, value] : values) {
                result.preferences.values[key] = value;
            }
        } else {
            result.preferences.values = std::move(values);
        }
    }
    return result;
}

}  // namespace

std::string readableText(const DataStore& store) {
    return render(store, std::nullopt);
}

std::string readableText(const DataStore& store, const std::vector<EntityID>& shortcutIDs) {
    // A set, because shortcuts may share actions, launchers or contexts. The text follows storage
    // order, not the order of `shortcutIDs`, and an identifier without a shortcut is passed over.
    std::set<std::pair<EntityKind, EntityID>> only;
    for (const EntityID id : shortcutIDs) {
        const Shortcut* shortcut = store.shortcut(id);
        if (!shortcut) {
            continue;
        }
        only.insert({EntityKind::shortcut, id});
        for (const auto& step : shortcut->actions) {
            only.insert({EntityKind::action, step.id});
        }
        for (const auto& launcher : shortcut->launchers) {
            only.insert({EntityKind::launcher, launcher.id});
        }
        for (const auto& context : shortcut->contexts) {
            only.insert({EntityKind::context, context.id});
        }
    }
    return render(store, only);
}

DataStore readReadableDocument(std::string_view text, const DataStore& base) {
    return read(text, base, Mode::replace);
}

DataStore applyReadableText(std::string_view text, const DataStore& base) {
    return read(text, base, Mode::merge);
}

TextPlace placeOfPath(std::string_view text, const DataStore& store, const std::string& path) {
    // Splits "shortcuts[3].actions[0].id" into the section "shortcuts" and the index 3. The rest
    // is ignored, so a path to any member leads to the name of its entity.
    static const std::regex entityPath("([a-z]+)\\[([0-9]+)\\].*");
    std::smatch match;
    if (!std::regex_match(path, match, entityPath)) {
        return {};
    }
    const DocumentLabels labels(store);
    std::optional<std::string> label;
    forEachCollection(store, [&](EntityKind kind, const char* section, const auto& entities) {
        const size_t index = std::stoul(match[2]);
        if (match[1] == section && index < entities.size()) {
            label = labels.label(kind, index);
        }
    });
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::Exception&) {
        return {};
    }
    if (!label || !root.IsMap() || !root[match[1].str()].IsSequence()) {
        return {};
    }
    for (const auto& node : root[match[1].str()]) {
        // The search goes by label, not by the index in the path, because the text may hold fewer
        // entities than the store or list them in another order.
        if (node.IsMap() && node["name"] && node["name"].IsScalar() &&
            node["name"].Scalar() == *label) {
            return {node["name"].Mark().line + 1, node["name"].Mark().column + 1};
        }
    }
    return {};
}

}  // namespace orvex
