#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds the commands that show and change the document in its readable form
// (docs/readable-form.md). Each exits 0 when done, 1 when it failed or nothing was applied,
// 2 on a usage error.
//
//   orvex show [NAME...]        the whole document, or the named shortcuts with what they use
//   orvex apply FILE [--yes]    brings FILE's entities into the document by name, after showing
//                               what changes
//   orvex edit [NAME]           the document, or one shortcut, in $VISUAL or $EDITOR
//   orvex keys                  prints the notation of the keys pressed next
void addAuthoringCommands(Command& app);

// `orvex edit` (EditCommand.cpp) and `orvex keys` (KeysCommand.cpp).
void addEditCommand(Command& app);
void addKeysCommand(Command& app);

}  // namespace orvex::cli
