#pragma once

#include <filesystem>

#include "platform/Platform.h"

namespace orvex {

// Shows a folder in the file manager, or the folder that holds an item with the item picked out
// (`reveal`). The desktop's default handler for folders opens it.
void showInFileManager(const Platform& desktop, const std::filesystem::path& path, bool reveal);

}  // namespace orvex
