#pragma once

#include <optional>

#include "base/Clock.h"
#include "coach/observation/GlobalUIObservation.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

namespace orvex {

class Workspace;

// Reads the element under `pointer` (or, when there is none to describe or the pointer's position
// is unknown, the element with the keyboard focus) from the accessibility interface. Every failing
// read counts as absent, so the answer is nothing rather than an error when the interface is not
// trusted or the element went away. Bounded: one element, six path levels and a fixed set of
// attributes. Blocks while the accessibility interface answers; call it off the main loop.
std::optional<GlobalUIObservation> captureGlobalUIObservation(Accessibility& accessibility,
                                                              const Workspace* workspace,
                                                              std::optional<Point> pointer,
                                                              WallTime now);

// The observation of one element, or nothing when the element cannot be read.
std::optional<GlobalUIObservation> observeElement(Accessibility& accessibility,
                                                  const Workspace* workspace, ElementId element,
                                                  GlobalUIObservation::Source source, Point pointer,
                                                  WallTime now);

}  // namespace orvex
