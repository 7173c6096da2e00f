#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex url URL`: hands an "orvex://" link to the running orvexd over its control socket,
// prints the daemon's answer and exits 0 when the daemon took the link. The desktop's
// x-scheme-handler/orvex entry calls it.
void addUrlCommand(Command& app);

}  // namespace orvex::cli
