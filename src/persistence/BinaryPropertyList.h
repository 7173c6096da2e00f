#pragma once

#include <optional>
#include <string_view>

#include "persistence/PropertyList.h"

namespace orvex {

// Reads a binary property list ("bplist00"). Every offset, length and reference is checked
// against the file, nesting is bounded by kMaxPropertyListDepth, and since objects may be shared
// (a small file can name a huge tree) the values it expands to are bounded by
// kMaxPropertyListValues and their texts and data by kMaxPropertyListBytes.
// Nothing for a file that breaks any of this, or whose dictionary keys are not texts.
std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes);

}  // namespace orvex
