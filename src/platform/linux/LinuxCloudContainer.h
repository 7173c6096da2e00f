#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "base/RunLoop.h"
#include "platform/CloudContainer.h"

namespace orvex {

// The synced folder on Linux: a folder the user configured (a setting or ORVEX_CLOUD_DIR) that a
// sync client keeps in step with the user's other machines. It is available while the path
// exists and is a container while that path is a folder; both are asked of the file system on
// every call, so a folder that appears or goes away changes the next answer. Monitoring watches
// the folder itself (not its subfolders) with inotify, on a watch of the main loop, and delivers
// every
// ".json" file that is written, moved in, moved out or deleted on the main loop. It also watches
// the nearest existing folder above it, so that the synced folder appearing after start, or
// being removed and made again, is reported and watched anew. (A file system mounted over an
// existing empty folder raises no inotify event; it is noticed at the next start.)
//
// Threads: create it, start and stop monitoring and destroy it on the main loop, which must
// outlive it; the queries may be called from any thread.
class LinuxCloudContainer final : public CloudContainer {
  public:
    LinuxCloudContainer(std::optional<std::filesystem::path> folder, RunLoop& mainLoop);
    ~LinuxCloudContainer() override;
    LinuxCloudContainer(const LinuxCloudContainer&) = delete;
    LinuxCloudContainer& operator=(const LinuxCloudContainer&) = delete;

    bool isAvailable() const override;
    std::optional<std::filesystem::path> containerPath() const override;
    std::optional<std::filesystem::path> configuredPath() const override;

    void startMonitoring() override;
    void stopMonitoring() override;
    bool isMonitoring() const override;

  private:
    struct Watch;

    void deliver(const std::shared_ptr<std::atomic<bool>>& live, std::string name);
    void deliverAvailability(const std::shared_ptr<std::atomic<bool>>& live, bool available);

    std::optional<std::filesystem::path> folder_;
    RunLoop& mainLoop_;
    mutable std::mutex mutex_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace orvex
