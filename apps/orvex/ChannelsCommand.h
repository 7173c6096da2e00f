#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex channel list | add telegram | add webhook | token webhook | allow CHANNEL SENDER |
// deny CHANNEL SENDER | enable CHANNEL | disable CHANNEL | remove CHANNEL | test CHANNEL TEXT`:
// the chat channels' settings, changed through the running orvexd (in effect at once) or, when none
// runs, in the settings file under the daemon's lock. The Telegram bot token is read from standard
// input, never from the command line. `test` needs the running orvexd, which alone runs shortcuts,
// and exits 1 when nothing ran. Exits 0 when done, 1 with the reason when not, 2 on a usage
// error.
void addChannelsCommand(Command& app);

}  // namespace orvex::cli
