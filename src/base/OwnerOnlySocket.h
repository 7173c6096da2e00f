#pragma once

#include <filesystem>
#include <stdexcept>

namespace orvex {

// A folder or socket of the owner-only kind could not be set up; the message says which and why.
class OwnerOnlySocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The two halves of a local socket that only the user running this process can reach. Every
// local listener of the product (the daemon's control socket, the bridge and approval sockets)
// sets itself up this way; the listeners also check each peer's user.

// Creates `folder` when missing and leaves it readable by its owner alone (0700). Refuses a path
// that is not a real folder (a symbolic link included) or that belongs to another user: a socket
// in a folder someone else controls could be swapped for theirs.
void prepareOwnerOnlyFolder(const std::filesystem::path& folder);

// Binds a new Unix stream socket at `path` and listens with `backlog`. The socket file is created
// owner-only from its first moment (umask 077) and then set to 0600, which keeps it so should the
// folder's mode ever be widened. A path too long for a socket address is refused rather than cut
// short, since a shortened path would put the socket outside the protected folder. Returns the
// listening descriptor (close-on-exec, blocking); whatever was half made is undone on failure.
int listenOwnerOnly(const std::filesystem::path& path, int backlog);

// Waits on a listening socket until a connection is ready to accept (true) or until `wakeFd`
// becomes readable or the wait fails (false: the listener is to stop). Signals that interrupt
// the wait are waited through.
bool waitForConnection(int listenFd, int wakeFd);

}  // namespace orvex
