#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// `orvex init`: writes the starter document into the data home when there is none, through the
// file itself or for the running orvexd to read, and says what to try first.
void addInitCommand(Command& app);

}  // namespace orvex::cli
