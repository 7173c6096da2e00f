#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvex::javascript {

struct Evaluation {
    bool ok = false;
    // The script's value as text when ok, else the error's text.
    std::string text;
};

// Runs `script` in a fresh Duktape heap whose allocations together may not pass `memoryLimit`
// bytes, with the global `input` holding `input`, and gives the value of its last statement:
// text as it is, undefined and null as empty text, other values as JSON. The heap has only the
// language's own objects: nothing reads or writes files, starts processes or opens connections.
// The caller bounds the time (the engine has no interrupt of its own), by running this in a
// process it can end.
Evaluation evaluate(std::string_view script, std::string_view input, size_t memoryLimit);

}  // namespace orvex::javascript
