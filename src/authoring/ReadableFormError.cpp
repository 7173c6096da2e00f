#include "authoring/ReadableFormError.h"

namespace orvex {

ReadableFormError::ReadableFormError(int line, int column, std::string problem)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + problem),
      line_(line),
      column_(column),
      problem_(std::move(problem)) {}

}  // namespace orvex
