#pragma once

#include <string>

namespace orvex {

// How people's names for things are compared (shortcuts run by name from links, the control
// socket and agents): by Unicode case folding of the canonical composed form, so that "Straße"
// and "STRASSE" or "Ärger" and "ärger" are the same name whatever the script, and however the
// accents were typed.
bool namesEqual(const std::string& a, const std::string& b);
bool nameContains(const std::string& name, const std::string& part);

}  // namespace orvex
