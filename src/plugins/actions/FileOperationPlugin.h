#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Copies, moves, renames and trashes files and folders, creates folders, and reads, writes and
// appends text files. It acts only on the paths the action names: a symbolic link it is asked to
// move, copy or trash is handled as the link itself, and the operations on a file's contents
// refuse a link rather than follow it somewhere else. Replacing writes are atomic; nothing is
// ever replaced unless the action allows it, and nothing is ever deleted (trash moves items to
// the desktop's trash). The work is done before start() returns, on the executor's worker.
// Stateless; safe from any thread.
class FileOperationPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::fileOperation;
    static constexpr std::string_view operationParameter = "operation";
    static constexpr std::string_view pathParameter = "path";
    static constexpr std::string_view destinationParameter = "destination";
    static constexpr std::string_view newNameParameter = "newName";
    static constexpr std::string_view contentParameter = "content";
    static constexpr std::string_view overwriteParameter = "overwrite";

    // A file larger than this is not read into a result.
    static constexpr size_t kMaxReadBytes = 16 << 20;

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;

    // `dataHome` holds the home trash.
    static PluginResult perform(const Parameters& params, const std::string& previousResult,
                                const std::filesystem::path& dataHome, WallTime now);
};

}  // namespace orvex
