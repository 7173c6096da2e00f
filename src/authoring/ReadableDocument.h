#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/DataStore.h"

namespace orvex {

// The document as people read and write it (YAML): entities by name, keys as "Ctrl+Alt+G",
// dates in words, contexts as conditions. Sections shortcuts, launchers, actions, contexts,
// menus, palettes and preferences, each a list of entities (preferences a set of values).
// docs/readable-form.md describes it.
//
// Entities refer to each other by label (see EntityLabels), and are matched to the document's
// entities by label when read: a matched one keeps its identifier and what the readable form
// does not show, a new one takes the next identifier of its kind. So reading the text of a
// document onto that document gives back the same document.

// The whole document.
std::string readableText(const DataStore& store);
// The shortcuts `shortcutIDs`, with the actions, launchers and contexts they use.
std::string readableText(const DataStore& store, const std::vector<EntityID>& shortcutIDs);

// Reads `text` as the whole document: what it leaves out is removed. Throws ReadableFormError
// at the fault.
DataStore readReadableDocument(std::string_view text, const DataStore& base);

// Brings the entities of `text` into `base`: each replaces the one of its kind with its label,
// or joins the document when none has it; the others are untouched. References resolve among
// the text's entities first, then the document's. Throws ReadableFormError at the fault.
DataStore applyReadableText(std::string_view text, const DataStore& base);

// Where the entity at `path` of `store` ("shortcuts[3].actions[0].id", as the document's checks
// name places) is written in `text`: the line and column from 1 of its name, or {0, 0} when the
// text does not hold it.
struct TextPlace {
    int line = 0;
    int column = 0;
};
TextPlace placeOfPath(std::string_view text, const DataStore& store, const std::string& path);

}  // namespace orvex
