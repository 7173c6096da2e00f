#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace orvex::cli {

// A bundle file that cannot be read; the message says which and why, for the user.
class BundleFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the file an import names, with this user's rights, once: the preview shows exactly the
// bytes that are then imported, and the daemon never opens a path it was sent. The path may be
// a link of the user's, and lead to a regular file or a pipe (a named pipe, or a shell's
// `<(command)`); anything else (a folder, a device, a socket) is refused, as is a file larger
// than ImportExport::kMaxBundleBytes. A pipe with nothing written to it yet is waited for, after
// calling `beforeWaiting`, since that is what the user's other programs do with one. Throws
// BundleFileError.
std::string readBundleFile(const std::string& path, const std::function<void()>& beforeWaiting);

}  // namespace orvex::cli
