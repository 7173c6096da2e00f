#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvex {

// Picks one value out of a JSON answer by a path: either a JSON pointer ("/data/items/0/name")
// or the dotted form people write ("data.items[0].name"). Pure; safe from any thread.
namespace JsonPath {

// The value at `path`, or nothing when the path leads nowhere. Throws std::invalid_argument for
// a path that cannot be read.
std::optional<nlohmann::json> find(const nlohmann::json& document, const std::string& path);

// A value as step output: strings without their quotes, null as empty text, everything else as
// compact JSON.
std::string text(const nlohmann::json& value);

}  // namespace JsonPath

}  // namespace orvex
