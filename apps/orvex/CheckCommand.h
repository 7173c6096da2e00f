#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex check DOCUMENT [--json]`: decodes a document as orvexd would and lists every
// problem with its path, errors that keep it from loading and warnings for what can never fire;
// exits 1 when there is any.
void addCheckCommand(Command& app);

}  // namespace orvex::cli
