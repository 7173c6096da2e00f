#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Pasteboard.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;

namespace orvex::kde {

// The clipboard of a KDE Plasma Wayland session through the data-control protocol
// (zwlr_data_control_manager_v1), which KWin offers to programs whose desktop entry lists it in
// X-KDE-Wayland-Interfaces. A thread of its own follows the selection and serves the text this
// object put there for as long as it is the selection. Text only. Safe from any thread.
class KwinClipboard final : public Pasteboard {
  public:
    // Nothing, with the reason in `why`, when the compositor does not offer data-control to
    // this program.
    static std::shared_ptr<KwinClipboard> connect(const std::string& waylandDisplay,
                                                  std::string& why);
    ~KwinClipboard() override;

    std::optional<std::string> readString() const override;
    void writeString(const std::string& text) override;
    int64_t changeCount() const override;
    std::vector<std::string> availableTypes() const override;

  private:
    KwinClipboard() = default;
    void serve();
    // Waits until the compositor has handled everything sent so far; the caller holds no lock.
    void sync() const;
    friend struct KwinClipboardEvents;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    int wakeFd_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable synced_;
    mutable uint64_t syncsDone_ = 0;
    mutable uint64_t syncsSent_ = 0;
    bool stopping_ = false;
    // Offers announced but not yet made the selection, with their types.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers_;
    zwlr_data_control_offer_v1* selection_ = nullptr;
    std::vector<std::string> selectionTypes_;
    int64_t changes_ = 0;
    // What this object put on the clipboard, while its source is the selection.
    zwlr_data_control_source_v1* source_ = nullptr;
    std::string sourceText_;
};

}  // namespace orvex::kde
