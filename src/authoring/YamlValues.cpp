#include "authoring/YamlValues.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>

namespace orvex::readable {
namespace {

const std::regex kInteger("[-+]?[0-9]+");
const std::regex kDecimal("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");

bool isNullWord(const std::string& text) {
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

bool isTrueWord(const std::string& text) {
    return text == "true" || text == "True" || text == "TRUE";
}

bool isFalseWord(const std::string& text) {
    return text == "false" || text == "False" || text == "FALSE";
}

// A plain scalar as the core schema reads it.
nlohmann::json plainValue(const std::string& text) {
    if (isNullWord(text)) {
        return nullptr;
    }
    if (isTrueWord(text)) {
        return true;
    }
    if (isFalseWord(text)) {
        return false;
    }
    if (std::regex_match(text, kInteger)) {
        int64_t value = 0;
        const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
        if (std::from_chars(begin, text.data() + text.size(), value).ec == std::errc()) {
            return value;
        }
        // Integers beyond 64 bits read as numbers, as in the document's JSON.
        return std::strtod(text.c_str(), nullptr);
    }
    if (std::regex_match(text, kDecimal)) {
        return std::strtod(text.c_str(), nullptr);
    }
    return text;
}

std::string numberText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

void emitNode(YAML::Emitter& out, const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map:
            if (node.size() == 0) {
                out << YAML::Flow << YAML::BeginMap << YAML::EndMap;
                return;
            }
            if (node.Style() == YAML::EmitterStyle::Flow) {
                out << YAML::Flow;
            }
            out << YAML::BeginMap;
            for (const auto& entry : node) {
                out << YAML::Key;
                emitNode(out, entry.first);
                out << YAML::Value;
                emitNode(out, entry.second);
            }
            out << YAML::EndMap;
            return;
        case YAML::NodeType::Sequence:
            if (node.Style() == YAML::EmitterStyle::Flow || node.size() == 0) {
                out << YAML::Flow;
            }
            out << YAML::BeginSeq;
            for (const auto& item : node) {
                emitNode(out, item);
            }
            out << YAML::EndSeq;
            return;
        case YAML::NodeType::Scalar:
            if (node.Tag() == "!") {
                out << YAML::DoubleQuoted;
            }
            out << node.Scalar();
            return;
        default:
            out << YAML::Null;
            return;
    }
}

std::optional<double> secondsValue(const std::string& text) {
    static const std::regex pattern(
        "\\s*([-+]?(?:\\.[0-9]+|[0-9]+(?:\\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?)\\s*(s|ms|seconds?|)"
        "\\s*");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) {
        return std::nullopt;
    }
    const double value = std::strtod(match[1].str().c_str(), nullptr);
    return match[2] == "ms" ? value / 1000 : value;
}

}  // namespace

YAML::Node textNode(const std::string& text) {
    YAML::Node node(text);
    const bool edgeSpace =
        !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                          std::isspace(static_cast<unsigned char>(text.back())));
    if (!plainValue(text).is_string() || edgeSpace) {
        node.SetTag("!");
    }
    return node;
}

YAML::Node flowSequence() {
    YAML::Node node(YAML::NodeType::Sequence);
    node.SetStyle(YAML::EmitterStyle::Flow);
    return node;
}

YAML::Node toYaml(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return YAML::Node(YAML::NodeType::Null);
        case nlohmann::json::value_t::boolean:
            return YAML::Node(value.get<bool>() ? "true" : "false");
        case nlohmann::json::value_t::number_integer:
            return YAML::Node(std::to_string(value.get<int64_t>()));
        case nlohmann::json::value_t::number_unsigned:
            return YAML::Node(std::to_string(value.get<uint64_t>()));
        case nlohmann::json::value_t::number_float:
            return YAML::Node(numberText(value.get<double>()));
        case nlohmann::json::value_t::string:
            return textNode(value.get<std::string>());
        case nlohmann::json::value_t::array: {
            YAML::Node node(YAML::NodeType::Sequence);
            bool scalars = true;
            for (const auto& item : value) {
                scalars = scalars && item.is_primitive();
                node.push_back(toYaml(item));
            }
            if (scalars) {
                node.SetStyle(YAML::EmitterStyle::Flow);
            }
            return node;
        }
        case nlohmann::json::value_t::object: {
            YAML::Node node(YAML::NodeType::Map);
            for (const auto& [key, item] : value.items()) {
                node[textNode(key)] = toYaml(item);
            }
            return node;
        }
        default:
            return YAML::Node("null");
    }
}

nlohmann::json fromYaml(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Null:
        case YAML::NodeType::Undefined:
            return nullptr;
        case YAML::NodeType::Scalar:
            return node.Tag() == "!" ? nlohmann::json(node.Scalar()) : plainValue(node.Scalar());
        case YAML::NodeType::Sequence: {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& item : node) {
                array.push_back(fromYaml(item));
            }
            return array;
        }
        case YAML::NodeType::Map: {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& entry : node) {
                object[scalarText(entry.first, "a key")] = fromYaml(entry.second);
            }
            return object;
        }
    }
    return nullptr;
}

std::string emitYaml(const YAML::Node& root, const std::string& header) {
    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::Comment(header) << YAML::Newline;
    emitNode(out, root);
    return std::string(out.c_str()) + "\n";
}

void failAt(const YAML::Node& node, const std::string& problem) {
    const YAML::Mark mark = node.Mark();
    throw ReadableFormError(mark.line + 1, mark.column + 1, problem);
}

std::string scalarText(const YAML::Node& node, const std::string& what) {
    if (node.IsNull()) {
        return "";
    }
    if (!node.IsScalar()) {
        failAt(node, what + " should be a single value");
    }
    return node.Scalar();
}

bool booleanValue(const YAML::Node& node, const std::string& what) {
    const std::string text = scalarText(node, what);
    if (node.Tag() != "!" && isTrueWord(text)) {
        return true;
    }
    if (node.Tag() != "!" && isFalseWord(text)) {
        return false;
    }
    failAt(node, what + " should be true or false");
}

int64_t integerValue(const YAML::Node& node, const std::string& what) {
    const nlohmann::json value = fromYaml(node);
    if (!value.is_number_integer()) {
        failAt(node, what + " should be a whole number");
    }
    return value.get<int64_t>();
}

std::string secondsText(float seconds) {
    return fmt::format("{}s", seconds);
}

std::string secondsText(double seconds) {
    return fmt::format("{}s", seconds);
}

float floatSeconds(const YAML::Node& node, const std::string& what) {
    const std::optional<double> value = secondsValue(scalarText(node, what));
    if (!value) {
        failAt(node, what + " should be a time such as 0.5s or 250ms");
    }
    // Read straight as a float where no unit conversion happened, so "0.1s" is the float 0.1.
    const std::string text = scalarText(node, what);
    return text.find("ms") == std::string::npos ? std::strtof(text.c_str(), nullptr)
                                                : static_cast<float>(*value);
}

double doubleSeconds(const YAML::Node& node, const std::string& what) {
    const std::optional<double> value = secondsValue(scalarText(node, what));
    if (!value) {
        failAt(node, what + " should be a time such as 0.5s or 250ms");
    }
    return *value;
}

}  // namespace orvex::readable
