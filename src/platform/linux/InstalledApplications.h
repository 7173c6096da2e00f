#pragma once

#include <string>

namespace orvex {

// Whether an application that a document names this way (by its program, its desktop id or entry
// file, or its window class: ApplicationIdentity) is installed on this machine: a desktop entry
// answers to the name, or the name leads to a program that runs, directly or on PATH. Reads the
// session's desktop entries; safe from any thread.
bool isApplicationInstalled(const std::string& name);

}  // namespace orvex
