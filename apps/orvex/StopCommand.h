#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex stop [NAME]`: asks the running orvexd to stop every shortcut run in flight, or the
// runs of the shortcut called NAME, and leaves the engine running. Exits 0 when the runs were
// told to stop, 1 when no shortcut is called NAME or no daemon answers.
void addStopCommand(Command& app);

}  // namespace orvex::cli
