#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// The print system cannot be reached, has no such printer, or refused the job.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PrintRequest {
    std::filesystem::path file{};
    std::optional<std::string> printer{};  // the default printer when absent
    int copies = 1;
    std::string title{};  // the job's name in the queue
    bool operator==(const PrintRequest&) const = default;
};

// Hands files to the system's print queue. Safe from any thread; print() returns the queue's job
// number once the whole file has been taken, and throws PrintError with the print system's reason.
class PrintService {
  public:
    virtual ~PrintService() = default;

    virtual int print(const PrintRequest& request) = 0;
};

}  // namespace orvex
