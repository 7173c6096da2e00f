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

// Deletes everything in the trash folder `trash` (the items of its "files" and "info" folders and
// its size cache) and returns how many items "files" held. Nothing a symbolic link names is ever
// touched, at any depth: a link inside is deleted itself, and a "files" or "info" that is a link
// (or not a folder) leaves the whole trash as it is and throws std::runtime_error. A trash never
// used (no folders yet) is empty. Throws FileError when an item cannot be deleted.
size_t empty(const std::filesystem::path& trash);

}  // namespace FreedesktopTrash

}  // namespace orvex
