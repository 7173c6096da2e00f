#pragma once

#include <string>

namespace orvex {

// The fixed guide the coach's model reads about cross-application help: what it watches, how to
// use it and where it stops.
const std::string& globalUIGuideText();

}  // namespace orvex
