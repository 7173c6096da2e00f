#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// The commands that operate the running orvexd over its control socket. Each exits 0 when done,
// 1 when the daemon is absent or the request failed, 2 on a usage error.

// `orvex status [--json]`: the engine's state, backends, document, sockets and uptime.
void addStatusCommand(Command& app);
// `orvex run NAME | --id ID [--json]`: runs a shortcut, waits for it and exits with its status.
void addRunCommand(Command& app);
// `orvex shortcuts [--json]`: the document's shortcuts and their launchers.
void addShortcutsCommand(Command& app);
// `orvex log [-f] [-n N] [--json]`: the newest activity entries, and with -f each new one.
void addLogCommand(Command& app);
// `orvex reload`: the daemon reads its document again.
void addReloadCommand(Command& app);
// `orvex import FILE [--yes]`: previews a bundle, then merges it into the daemon's document, or
// into the document file when no daemon runs.
void addImportCommand(Command& app);
// `orvex export [--all | NAME...] -o FILE`: writes a bundle of the daemon's document, or of the
// document file when no daemon runs.
void addExportCommand(Command& app);

}  // namespace orvex::cli
