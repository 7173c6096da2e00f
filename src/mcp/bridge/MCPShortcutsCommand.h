#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex::mcp {

// Runs the system Shortcuts command-line tool at a configured path, with its arguments passed
// as they are (never through a shell) and optional text on its standard input. Blocks the
// calling thread until the tool exits; safe from any thread.
class MCPShortcutsCommand {
  public:
    struct Outcome {
        // Why the tool could not be run or reported failure; nothing when it succeeded.
        std::optional<std::string> failure;
        std::string output;
    };

    explicit MCPShortcutsCommand(std::filesystem::path executable)
        : executable_(std::move(executable)) {}

    // Whether there is a program to run at the path given.
    bool isAvailable() const;

    Outcome run(const std::vector<std::string>& arguments,
                const std::optional<std::string>& input = std::nullopt) const;

  private:
    std::filesystem::path executable_;
};

}  // namespace orvex::mcp
