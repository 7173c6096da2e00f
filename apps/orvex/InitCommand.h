#pragma once

#include <CLI/CLI.hpp>

namespace orvex::cli {

// `orvex init`: writes the starter document into the data home when there is none, through the
// file itself or for the running orvexd to read, and says what to try first.
void addInitCommand(CLI::App& app);

}  // namespace orvex::cli
