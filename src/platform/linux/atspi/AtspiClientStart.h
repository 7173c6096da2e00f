#pragma once

namespace orvex {

// Connects this process's libatspi to the accessibility bus, once; true when it is connected.
// libatspi ends the process on the first call that needs its bus when that connection failed (a
// bus that answers too late, under load, is enough), and says so only to its first caller; every
// user of libatspi asks here first and leaves it alone when this is false. Only on the thread
// that iterates GLib's default context.
bool startAtspiClient();

}  // namespace orvex
