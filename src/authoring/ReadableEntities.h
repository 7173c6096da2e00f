#pragma once

#include <yaml-cpp/yaml.h>

#include <functional>
#include <optional>
#include <string>

#include "model/DataStore.h"

namespace orvex::readable {

// How entities refer to each other in the readable form: by label (EntityLabels) in the text,
// by identifier in the document. `labelOf` answers nothing for an identifier no entity has;
// `idOf` throws ReadableFormError at the node when no entity has the label.
struct Naming {
    std::function<std::optional<std::string>(EntityKind, EntityID)> labelOf;
    std::function<EntityID(EntityKind, const YAML::Node& label)> idOf;
};

// One entity's readable node, and the entity a node describes. Reading starts from `base`, the
// entity the node replaces (or a new one with its identifier): the members the readable form
// never shows (the editor's placement, icons) come from there. Whatever the readable members
// cannot say of an entity (an unknown number, a layout the words do not cover) is written under
// "stored" in the document's own JSON notation, and reading puts it back over the rest, so
// that a document read back from its text is the same document.
// T is one of Action, Shortcut, Launcher, Context, OXMenu and Palette.
template <class T>
YAML::Node writeEntity(const T& entity, const std::string& label, const Naming& naming);
template <class T>
T readEntity(const YAML::Node& node, const T& base, const Naming& naming);

}  // namespace orvex::readable
