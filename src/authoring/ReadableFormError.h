#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// The readable form could not be read: where (line and column from 1, as editors count them)
// and what is wrong. The message is "line L, column C: problem".
class ReadableFormError : public std::runtime_error {
  public:
    ReadableFormError(int line, int column, std::string problem);

    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& problem() const { return problem_; }

  private:
    int line_;
    int column_;
    std::string problem_;
};

}  // namespace orvex
