#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvex {

// The operator log of the process: one line per event, "[Component] message". By default lines
// go to standard error with a local time stamp; the host may send them elsewhere (the journal)
// and tests capture them. Safe from any thread. Every line goes through LogText::forLine (secrets
// masked, control characters escaped, length capped); still, never give it a secret.
class SystemLog {
  public:
    using Sink = std::function<void(std::string_view line)>;

    static void write(std::string_view component, std::string_view message);
    // Replaces the destination of every line; an empty sink restores standard error.
    static void setSink(Sink sink);
};

// A writer bound to one component, so call sites only say what happened.
class Logger {
  public:
    explicit Logger(std::string component) : component_(std::move(component)) {}
    void log(std::string_view message) const { SystemLog::write(component_, message); }
    const std::string& component() const { return component_; }

  private:
    std::string component_;
};

}  // namespace orvex
