#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex token show|rotate`: prints the run token that lets links act without asking, or
// replaces it with a new one (links that carry the old token then ask again). The token lives in
// the same secret store orvexd uses, the Secret Service or the owner-only file, and orvexd reads
// it at every link, so a new token counts at once.
void addTokenCommand(Command& app);

}  // namespace orvex::cli
