#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace orvex {
class Workspace;
}

namespace orvex::mcp {

// run_shell and open_url: one command run to completion in its own process group, and a web
// address handed to the desktop's default handler. Stateless apart from its settings; safe from
// any thread.
class ShellTool {
  public:
    // Each of standard output and standard error keeps at most this many bytes; the rest is
    // read and dropped so that a chatty command still runs to its end.
    static constexpr size_t kMaxStreamBytes = 524288;

    // `shell` runs each command with "-c"; empty means defaultShell(). Without a workspace
    // open_url reports that no handler is available.
    explicit ShellTool(std::string shell = {}, std::shared_ptr<Workspace> workspace = nullptr);

    // The user's login shell when it is an executable absolute path, else /bin/sh.
    static std::string defaultShell();

    nlohmann::json runShell(const nlohmann::json& arguments) const;
    nlohmann::json openURL(const nlohmann::json& arguments) const;

    const std::string& shell() const { return shell_; }

  private:
    std::string shell_;
    std::shared_ptr<Workspace> workspace_;
};

}  // namespace orvex::mcp
