#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// The script did not run, or ended with an error; the message is the interpreter's.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

struct ScriptRequest {
    // The interpreter's name, as the host knows it ("automation", "javascript", "zsh").
    std::string language{};
    std::string source{};
    bool operator==(const ScriptRequest&) const = default;
};

// Runs a script that automates other applications and returns what it printed or returned.
// Blocks its caller until the script ends; safe from any thread.
class ScriptRunner {
  public:
    virtual ~ScriptRunner() = default;

    virtual bool supportsLanguage(const std::string& language) const = 0;
    // Throws ScriptError.
    virtual std::string run(const ScriptRequest& request) = 0;
};

}  // namespace orvex
