#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace orvex {

// Another process already holds the lock; the message says which file and, when known, which
// process holds it and what for.
class InstanceLockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An exclusive advisory lock (flock) on a file, held for the object's lifetime, that keeps a
// second daemon off a data home the first one serves: two would share the document and take
// each other's sockets. `orvex` commands that edit the document while no daemon runs take the
// same lock, so that a daemon starting meanwhile cannot load the document before their write
// and save over it later. The kernel drops the lock when the holder dies, so a crash never
// leaves a data home locked. The file holds the holder's pid and what it is (its first and
// second lines), for the message the next one prints.
class InstanceLock {
  public:
    // The holder the daemon writes; any other text names a command ("orvex import").
    static constexpr const char* kDaemonHolder = "orvexd";

    // Creates the file (0600) when missing and takes the lock without waiting. Throws
    // InstanceLockError when another process holds it, or when the file cannot be opened.
    explicit InstanceLock(const std::filesystem::path& file, std::string holder = kDaemonHolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace orvex
