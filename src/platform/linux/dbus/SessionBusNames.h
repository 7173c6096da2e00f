#pragma once

#include <functional>
#include <string>

namespace orvex {

// Asks the session bus of the environment whether a name has an owner ("org.kde.KWin"): the
// returned function opens the bus on its first call and keeps it for later ones. Without a
// session bus every name is unowned. For probes at start, on the calling thread.
std::function<bool(const std::string& name)> sessionBusNameOwnerProbe();

}  // namespace orvex
