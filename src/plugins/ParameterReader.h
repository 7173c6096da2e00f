#pragma once

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/AnyCodable.h"

namespace orvex {

// A parameter of an action is missing or has the wrong form. The message names the parameter and
// what is wrong with it, so that it can be shown to the user as the step's failure as it stands.
class ParameterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads an action's parameters for a plug-in, checking each one's form before the plug-in acts.
// An absent or null parameter takes its default; a parameter of the wrong type is an error
// rather than a default, since acting on a value the user did not mean loses their intent.
class ParameterReader {
  public:
    explicit ParameterReader(const Parameters& params) : params_(params) {}

    // The text under `key`, or nothing when it is absent.
    std::optional<std::string> text(std::string_view key) const;
    // The text under `key`; an error when it is absent or empty.
    std::string requiredText(std::string_view key) const;
    // The number under `key`, or `fallback` when it is absent; an error when it is not a finite
    // number within [minimum, maximum].
    double number(std::string_view key, double fallback, double minimum, double maximum) const;
    // The whole number under `key`, or `fallback`; an error outside [minimum, maximum].
    int64_t integer(std::string_view key, int64_t fallback, int64_t minimum, int64_t maximum) const;
    // The truth value under `key`, or `fallback` when it is absent.
    bool flag(std::string_view key, bool fallback) const;
    // The text under `key`, which must be one of `choices`; `fallback` when it is absent (an
    // empty fallback makes it required).
    std::string choice(std::string_view key, std::initializer_list<std::string_view> choices,
                       std::string_view fallback = {}) const;

    // The value under `key` when present and not null.
    const AnyCodable* find(std::string_view key) const;

    // "The parameter \"key\" " + problem.
    static ParameterError error(std::string_view key, std::string_view problem);

  private:
    const Parameters& params_;
};

}  // namespace orvex
