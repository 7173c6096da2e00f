#pragma once

#include <optional>

#include "coach/observation/GlobalUIObservation.h"
#include "coach/observation/PointerHelpTarget.h"

namespace orvex {

// Chooses what "this" means when the user asks for help: a control of the application's own
// interface under (or just left by) the pointer, or the element of another application that the
// observation centre sees. Pure decisions over values.
namespace ResidentHelpResolver {

// A control of our own interface wins, and so does any recent one; a whole area of our own
// window gives way to the element of another application when there is one.
std::optional<PointerHelpFocus> resolve(const std::optional<PointerHelpFocus>& localFocus,
                                        const std::optional<GlobalUIObservation>& observation);

// A help target describing an element of another application.
std::optional<PointerHelpTarget> target(const std::optional<GlobalUIObservation>& observation);

}  // namespace ResidentHelpResolver

}  // namespace orvex
