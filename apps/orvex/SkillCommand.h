#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex skill list | catalogue | install PATH-OR-ID | uninstall ID | export NAME... --id ID
// --to FILE`: the installed skills and the catalogue, read from the data home; installs and
// uninstalls through the running orvexd, or on the document file itself when none runs; exports
// a skill package of the daemon's document, or of the file. Exits 0 when done, 1 with the skill
// manager's message when the operation failed, 2 on a usage error.
void addSkillCommand(Command& app);

}  // namespace orvex::cli
