#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// The environment the agent's commands run in: this process's own, without the MCP access
// token or anything that looks like another Orvex or MCP secret, since a command can print
// whatever it is given back to the agent.
namespace ChildEnvironment {

// True for ORVEX_MCP_TOKEN, and for a name that (upper-cased) contains TOKEN, SECRET or KEY
// together with ORVEX or MCP.
bool isSecretName(std::string_view name);

// "NAME=value" entries of `environment` (an environ-style array) without the secret ones, with
// `overrides` ("NAME=value") replacing or adding variables.
std::vector<std::string> filtered(char** environment,
                                  const std::vector<std::string>& overrides = {});

// This process's environment, filtered.
std::vector<std::string> current(const std::vector<std::string>& overrides = {});

// A null-terminated array of pointers into `entries`, for exec and spawn; valid while `entries`
// lives unchanged.
std::vector<char*> pointers(std::vector<std::string>& entries);

}  // namespace ChildEnvironment

}  // namespace orvex
