#pragma once

#include <string>

namespace orvex {

// The manual that comes with the coach. None is shipped yet, so the coach's base manual comes
// from a manual file, the manual cache or the fixed fallback sentence.
namespace CoachBundledManual {

// The built-in manual; empty when there is none.
std::string text();
// Whether a cached manual is whole enough to answer from: long enough to be more than a
// fragment, and not only white space.
bool isCompleteManual(const std::string& text);

}  // namespace CoachBundledManual
}  // namespace orvex
