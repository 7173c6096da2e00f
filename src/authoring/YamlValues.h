#pragma once

#include <yaml-cpp/yaml.h>

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "authoring/ReadableFormError.h"

namespace orvex::readable {

// A plain (unquoted) scalar is read as YAML 1.2's core schema reads it: true and false, null
// and ~, integers and decimal numbers; everything else, and every quoted scalar, is text.
// Values written here keep their JSON case through a round trip: a text that would read as
// another case is quoted, and a number without a fraction is written "2.0".
YAML::Node toYaml(const nlohmann::json& value);
nlohmann::json fromYaml(const YAML::Node& node);

// A text scalar, quoted when a plain one would read as something else.
YAML::Node textNode(const std::string& text);
// Sequences of scalars print on one line.
YAML::Node flowSequence();

// The whole node tree as YAML text, with `header` as a comment above it.
std::string emitYaml(const YAML::Node& root, const std::string& header);

// An error at `node`'s place.
[[noreturn]] void failAt(const YAML::Node& node, const std::string& problem);

// The node's text; anything but a scalar is an error at its place.
std::string scalarText(const YAML::Node& node, const std::string& what);
bool booleanValue(const YAML::Node& node, const std::string& what);
int64_t integerValue(const YAML::Node& node, const std::string& what);

// Seconds as people write them: "0.5s", "1 s", "250ms", "2 seconds", or a bare number.
std::string secondsText(float seconds);
std::string secondsText(double seconds);
float floatSeconds(const YAML::Node& node, const std::string& what);
double doubleSeconds(const YAML::Node& node, const std::string& what);

}  // namespace orvex::readable
