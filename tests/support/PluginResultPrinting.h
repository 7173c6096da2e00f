#pragma once

#include <ostream>

#include "plugins/PluginResult.h"

namespace orvex {

// GoogleTest prints a result by its description instead of its bytes.
inline void PrintTo(const PluginResult& result, std::ostream* stream) {
    *stream << result.description();
}

}  // namespace orvex
