#pragma once

#include <string>
#include <variant>

namespace orvex {

// The outcome of running one action.
struct PluginResult {
    // The action produced text, which becomes the next step's previous result.
    struct Success {
        std::string output;
        bool operator==(const Success&) const = default;
    };
    // A test answered; false makes the executor skip the next step.
    struct Condition {
        bool value = false;
        bool operator==(const Condition&) const = default;
    };
    struct Failure {
        std::string message;
        bool operator==(const Failure&) const = default;
    };
    // Finished without output.
    struct Done {
        bool operator==(const Done&) const = default;
    };
    // The shortcut should stop after this step.
    struct Stop {
        bool operator==(const Stop&) const = default;
    };

    std::variant<Success, Condition, Failure, Done, Stop> value;

    static PluginResult success(std::string output) { return {Success{std::move(output)}}; }
    static PluginResult condition(bool value) { return {Condition{value}}; }
    static PluginResult failure(std::string message) { return {Failure{std::move(message)}}; }
    static PluginResult done() { return {Done{}}; }
    static PluginResult stop() { return {Stop{}}; }

    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    // For debug lines: success("text"), condition(true), failure("message"), done, stop.
    std::string description() const;

    bool operator==(const PluginResult&) const = default;
};

}  // namespace orvex
