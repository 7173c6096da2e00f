#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// Small process and text helpers shared by the tools that start or signal other processes.
namespace ProcessSupport {

// $HOME, else the password database's home of this user, else "/".
std::string homeDirectory();
// The user's login shell when it is an executable absolute path, else /bin/sh.
std::string userShell();
// "~" and "~/..." become the home directory; anything else is returned as it is.
std::string expandTilde(const std::string& path);

// The exit status a shell would report: the code of a normal exit, 128 + the signal otherwise.
int exitCodeFromStatus(int status);

// Sends `signal` to every process whose session is `session` (the shells of shell sessions lead
// their own). Returns how many were signalled.
int signalSession(pid_t session, int signal);

// The owner of a running process, from /proc; nothing when it does not exist.
std::optional<uid_t> processOwner(pid_t pid);
// The kernel's one-letter state of a process ('R', 'S', 'T', 'Z'...), from /proc.
std::optional<char> processStateLetter(pid_t pid);

}  // namespace ProcessSupport

}  // namespace orvex
