#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvex {

// Reads a whole file that someone else handed us (a package to install, a pack to load), where
// the path may be a trap: a symbolic link to a private file, a named pipe that blocks forever, a
// device or a file far larger than any real one. Only a regular file that is not itself a
// symbolic link and holds at most `maxBytes` is read. Throws FileError otherwise, with the
// system's reason (ELOOP for a link, EINVAL for anything but a regular file, EFBIG when too
// large), and for a file that cannot be opened or read.
std::string readUntrustedFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace orvex
