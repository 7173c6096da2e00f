#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/AlertPresenter.h"

namespace orvex {

// The button that Escape presses, and that answers an alert nobody can see: the one titled
// "Cancel", else the last of two or more buttons (the callers put the refusal last: "Deny",
// "Cancel"). A lone button is an acknowledgement, not a refusal, so an alert with one button
// has no cancel button and closes without one.
std::optional<size_t> cancelButtonIndex(const AlertRequest& request);

// The answer of an alert that cannot be shown: its cancel button. The log says which answer it
// got and `reason`, why nobody saw it.
AlertResponse answerUnseen(const AlertRequest& request, const std::string& reason);

}  // namespace orvex
