#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex service install|uninstall|status`: runs orvexd as a systemd user service in the
// graphical session, through `systemctl --user`. Install writes the unit for the orvexd that
// sits beside this `orvex` into the user's unit folder (unless the package has installed one
// already), then enables and starts it; uninstall stops, disables and removes what install wrote;
// status says where the unit is and what systemd says of it.
void addServiceCommand(Command& app);

}  // namespace orvex::cli
