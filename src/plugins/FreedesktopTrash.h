#pragma once

#include <filesystem>

#include "base/Clock.h"

namespace orvex {

// Moving files to the trash by the freedesktop.org trash rules, so that the
// desktop's file manager lists them and can put them back: the home trash in the data home for
// files on its file system, the ".Trash/UID" or ".Trash-UID" folder at the top of any other
// file system. Each trashed item gets its ".trashinfo" file (original path, deletion date)
// before it moves. Nothing is ever deleted: an item that cannot be moved into a trash stays
// where it is and the call fails. Safe from any thread.
namespace FreedesktopTrash {

// Moves `path` (a file, a folder or a symbolic link, which is moved itself and not followed)
// into its trash and returns where it now lies. `dataHome` is $XDG_DATA_HOME; `deletionTime`
// is written as local time. Throws FileError.
std::filesystem::path moveToTrash(const std::filesystem::path& path,
                                  const std::filesystem::path& dataHome, WallTime deletionTime);

}  // namespace FreedesktopTrash

}  // namespace orvex
