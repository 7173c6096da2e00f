#pragma once

#include <filesystem>

#include "platform/Platform.h"

namespace orvex {

// Shows a folder in the file manager, or the folder that holds an item with the item picked out
// (`reveal`). A session without a file manager service gets the folder from its default handler
// for folders instead, which cannot pick an item out.
void showInFileManager(const Platform& desktop, const std::filesystem::path& path, bool reveal);

}  // namespace orvex
