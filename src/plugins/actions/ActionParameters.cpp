/*
 * Looks up an action's parameters and checks their form, reporting each problem as a
 * ParameterError that names the key. The typed readers go through find, which treats null like an
 * absent key, and answer nullopt for both. The required readers and choice build on the optional
 * ones and decide what absence means: an error or a fallback. The reader keeps a reference to the
 * map, so the map must outlive it, as must pointers that find returns into it.
 */
#include "plugins/actions/ActionParameters.h"

#include <cmath>

namespace orvex {

// For "url" and "is empty" this gives: The parameter "url" is empty.
std::string parameterMessage(std::string_view key, std::string_view problem) {
    std::string message = "The parameter \"";
    message.append(key);
    message.append("\" ");
    message.append(problem);
    return message;
}

const AnyCodable* ActionParameters::find(std::string_view key) const {
    // The map is searched with a std::string, so the view is copied for the lookup.
    auto found = params_.find(std::string(key));
    if (found == params_.end() || found->second.isNull()) {
        return nullptr;
    }
    return &found->second;
}

bool ActionParameters::has(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<std::string> ActionParameters::text(std::string_view key) const {
    const AnyCodable* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->stringValue()) {
        throw ParameterError(parameterMessage(key, "must be text"));
    }
    return *value->stringValue();
}

// Tells absence from emptiness, so the message says whether the text "is missing" or "is empty".
std::string ActionParameters::requiredText(std::string_view key) const {
    auto value = text(key);
    if (!value) {
        throw ParameterError(parameterMessage(key, "is missing"));
    }
    if (value->empty()) {
        throw ParameterError(parameterMessage(key, "is empty"));
    }
    return *value;
}

std::optional<int64_t> ActionParameters::integer(std::string_view key, int64_t min,
                                                 int64_t max) const {
    const AnyCodable* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    auto number = value->intValue();
    // Both bounds are allowed values: with 1 to 10, the numbers 1 and 10 pass while 0 and 11
    // throw. A value with no integer reading gets the same message.
    if (!number || *number < min || *number > max) {
        throw ParameterError(parameterMessage(
            key,
            "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max)));
    }
    return number;
}

std::optional<double> ActionParameters::number(std::string_view key) const {
    const AnyCodable* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    auto number = value->doubleValue();
    // Infinity and NaN are refused as well, so callers can compare and calculate with the result
    // without testing for them.
    if (!number || !std::isfinite(*number)) {
        throw ParameterError(parameterMessage(key, "must be a number"));
    }
    return number;
}

double ActionParameters::requiredNumber(std::string_view key) const {
    auto value = number(key);
    if (!value) {
        throw ParameterError(parameterMessage(key, "is missing"));
    }
    return *value;
}

std::optional<bool> ActionParameters::flag(std::string_view key) const {
    const AnyCodable* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    auto flag = value->boolValue();
    if (!flag) {
        throw ParameterError(parameterMessage(key, "must be true or false"));
    }
    return flag;
}

// An empty array gives an empty list, which differs from nullopt for an absent key. One element
// that is not text refuses the whole list, so a caller never gets a shortened one.
std::optional<std::vector<std::string>> ActionParameters::texts(std::string_view key) const {
    const AnyCodable* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    const AnyCodable::Array* array = value->arrayValue();
    if (!array) {
        throw ParameterError(parameterMessage(key, "must be a list of texts"));
    }
    std::vector<std::string> found;
    for (const AnyCodable& element : *array) {
        if (!element.stringValue()) {
            throw ParameterError(parameterMessage(key, "must be a list of texts"));
        }
        found.push_back(*element.stringValue());
    }
    return found;
}

std::string ActionParameters::choice(std::string_view key,
                                     std::initializer_list<std::string_view> allowed,
                                     std::string_view fallback) const {
    auto value = text(key);
    if (!value) {
        // The fallback is returned without being compared with the allowed values, so a caller can
        // pass one outside the list, such as an empty text, to recognise absence.
        return std::string(fallback);
    }
    // Collects the candidates passed over so far; by the time the loop ends without a match it
    // holds all of them for the message. With "a" and "b" allowed, the value "c" gives: must be
    // one of a, b, not "c".
    std::string listed;
    for (std::string_view candidate : allowed) {
        if (candidate == *value) {
            return *value;
        }
        listed.append(listed.empty() ? "" : ", ");
        listed.append(candidate);
    }
    throw ParameterError(
        parameterMessage(key, "must be one of " + listed + ", not \"" + *value + "\""));
}

}  // namespace orvex
