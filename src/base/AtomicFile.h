#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

// A file operation that failed; the message names the file and the system's reason.
class FileError : public std::runtime_error {
  public:
    FileError(const std::filesystem::path& path, const std::string& action, int errorNumber);
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

  private:
    std::filesystem::path path_;
    int errorNumber_;
};

constexpr std::filesystem::perms kOwnerReadWrite =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr std::filesystem::perms kOwnerOnlyFolder = std::filesystem::perms::owner_all;
constexpr std::filesystem::perms kPublicReadable =
    kOwnerReadWrite | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// Replaces `path` with `contents` so that a reader, a crash or a full disk leaves either the old
// file or the new one, never a mix: the bytes go to a temporary file in the same folder, which
// is given `permissions`, flushed to disk and renamed over the target. The folder must exist.
// Our files hold the user's documents and settings, so by default only the owner may read them,
// whatever the folder they are written in allows.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::filesystem::perms permissions = kOwnerReadWrite);

// Removes the temporary files that writeFileAtomically left beside `path` when the writing
// process died between creating and renaming one, as long as they are older than `olderThan`:
// a younger one may belong to a write still under way. Quiet and best effort; returns how many
// it removed.
size_t removeStaleTemporaryFiles(const std::filesystem::path& path,
                                 std::filesystem::file_time_type::duration olderThan);

// Creates the folder and any missing parents; folders this call creates get `permissions`.
void createDirectories(const std::filesystem::path& path,
                       std::filesystem::perms permissions = kOwnerOnlyFolder);

// Creates one of our own folders (and any missing parents) and makes sure the folder itself is
// the owner's alone, even when it existed before with wider permissions. Not for folders the
// user chose (the synced folder), whose permissions are theirs to set.
void createPrivateFolder(const std::filesystem::path& path);

// Reads a whole file. Throws FileError when it cannot be opened or read.
std::string readFile(const std::filesystem::path& path);

}  // namespace orvex
