#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex simulate DOCUMENT SCRIPT`: plays a script of desktop events against the user's
// document on the simulated desktop and prints, as JSON Lines, everything the engine did.
// docs/simulate.md describes the script and the output.
void addSimulateCommand(Command& app);

}  // namespace orvex::cli
