#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/AnyCodable.h"

namespace orvex {

// A parameter of an action is missing or holds something the action cannot use. The message
// names the parameter and says what is wrong, never what secret it might hold.
class ParameterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the parameters of one action by name. Every reader accepts an absent or null value as
// "not given" and throws ParameterError for a value of the wrong kind or out of range, so that an
// action checks all it needs before it asks anything of the desktop.
class ActionParameters {
  public:
    explicit ActionParameters(const Parameters& params) : params_(params) {}

    bool has(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    // Missing or empty text is an error.
    std::string requiredText(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key, int64_t min, int64_t max) const;
    std::optional<double> number(std::string_view key) const;
    double requiredNumber(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    // An array of texts ("buttons", "arguments").
    std::optional<std::vector<std::string>> texts(std::string_view key) const;
    // One of `allowed`, compared exactly; `fallback` when the parameter is absent.
    std::string choice(std::string_view key, std::initializer_list<std::string_view> allowed,
                       std::string_view fallback) const;
    // The map itself, for readers that resolve secret markers.
    const Parameters& all() const { return params_; }

  private:
    const AnyCodable* find(std::string_view key) const;

    const Parameters& params_;
};

// "The parameter \"key\" " followed by what is wrong.
std::string parameterMessage(std::string_view key, std::string_view problem);

}  // namespace orvex
