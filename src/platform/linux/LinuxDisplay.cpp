#include "platform/linux/LinuxDisplay.h"

#include <cstdlib>

namespace orvex {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

SessionVariables SessionVariables::fromEnvironment() {
    return {variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
            variable("SWAYSOCK"), variable("XDG_RUNTIME_DIR")};
}

SessionKind sessionKind(const SessionVariables& variables) {
    if (variables.sessionType == "wayland") {
        return SessionKind::wayland;
    }
    if (variables.sessionType == "x11") {
        return SessionKind::x11;
    }
    // "tty", "unspecified" or nothing: a program started from a terminal or a service that the
    // session exported only its display variables to.
    if (!variables.waylandDisplay.empty()) {
        return SessionKind::wayland;
    }
    if (!variables.display.empty()) {
        return SessionKind::x11;
    }
    return SessionKind::none;
}

std::optional<std::string> displayProblem() {
    const SessionVariables variables = SessionVariables::fromEnvironment();
    const SessionKind kind = sessionKind(variables);
    if (kind == SessionKind::none || (kind == SessionKind::x11 && variables.display.empty())) {
        return "no X display (DISPLAY is not set)";
    }
    return std::nullopt;
}

}  // namespace orvex
