#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "base/Clock.h"

namespace orvex {

class CoachAgentTraceRecorder;

// What one tool call answered, as the coach's agent needs it.
struct CoachToolOutcome {
    std::optional<std::string> text{};
    bool isError = false;
    std::optional<std::string> code{};
};

// Runs one tool in process through the tool executor's whole path (policy, rate limit, audit) as
// the agent "orvex-coach", refusing any tool outside `allowedTools`.
using CoachToolRunner =
    std::function<CoachToolOutcome(const std::string& tool, const nlohmann::json& arguments,
                                   const std::set<std::string>& allowedTools)>;

// The coach agent's door to the desktop tools: two fixed sets, one to look and one to act. Each
// successful look is recorded in the agent's trace. Calls block the caller while the tool runs.
class CoachMCPClient {
  public:
    static constexpr const char* agentName = "orvex-coach";

    struct ToolResponse {
        std::string toolName;
        std::string text;
        bool isError = false;
        std::optional<std::string> code;
        bool operator==(const ToolResponse&) const = default;
    };

    class ClientError : public std::runtime_error {
      public:
        enum class Kind { toolNotAllowed, emptyResponse, toolFailed };

        static ClientError toolNotAllowed(const std::string& name);
        static ClientError emptyResponse(const std::string& name);
        static ClientError toolFailed(const std::string& message,
                                      const std::optional<std::string>& code);

        Kind kind() const { return kind_; }
        // The tool's name, or the failure's message for toolFailed.
        const std::string& subject() const { return subject_; }
        const std::optional<std::string>& code() const { return code_; }

      private:
        ClientError(Kind kind, std::string subject, std::optional<std::string> code,
                    const std::string& description)
            : std::runtime_error(description),
              kind_(kind),
              subject_(std::move(subject)),
              code_(std::move(code)) {}

        Kind kind_;
        std::string subject_;
        std::optional<std::string> code_;
    };

    static const std::set<std::string>& readOnlyTools();
    static const std::set<std::string>& actuationTools();

    // `clock` stamps the trace steps.
    CoachMCPClient(CoachToolRunner runner, CoachAgentTraceRecorder& recorder, Clock& clock);

    // A look: only the read-only tools. Records a peek step when it succeeds.
    ToolResponse call(const std::string& tool, const nlohmann::json& arguments = {});
    // An action: only the actuation tools. The caller records what the action meant.
    ToolResponse callActuation(const std::string& tool, const nlohmann::json& arguments = {});

  private:
    ToolResponse run(const std::string& tool, const nlohmann::json& arguments,
                     const std::set<std::string>& allowed);

    CoachToolRunner runner_;
    CoachAgentTraceRecorder& recorder_;
    Clock& clock_;
};

}  // namespace orvex
