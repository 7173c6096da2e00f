#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvex {

// What a child process is started with. Descriptors of -1 stand for /dev/null.
struct SpawnRequest {
    // The program's path first, then its arguments.
    std::vector<std::string> arguments;
    // "NAME=value" entries (see ChildEnvironment for the filtered environment of this process).
    std::vector<std::string> environment;
    // Where the child starts; empty keeps this process's folder.
    std::string directory;
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
};

// Starts a program in a process group of its own, so that ending the group ends everything it
// started, with the signal mask and dispositions of a fresh process rather than this one's
// ignored SIGPIPE. The request's descriptors are duplicated into the child; the caller keeps and
// closes its own. Throws std::system_error with the kernel's reason when the program cannot
// start. Safe from any thread.
pid_t spawnInOwnGroup(const SpawnRequest& request);

}  // namespace orvex
