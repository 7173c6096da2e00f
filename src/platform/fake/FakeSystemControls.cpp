/*
 * Simulates the file manager, sound output, print queue and network manager by appending each
 * request to the desktop's journal through one helper, with its arguments as JSON details. The
 * sound output and the print service also keep a little state, each under its own mutex, which
 * callers see again as the device's level and mute or as the next job number. The file manager and
 * the network control keep nothing beyond their share of the desktop.
 */
#include "platform/fake/FakeSystemControls.h"

#include <mutex>

namespace orvex::fake {
namespace {

void record(FakeDesktop& desktop, const char* request, nlohmann::json details) {
    desktop.journal().append(journal::SessionRequest{request, std::move(details)});
}

class FakeFileManager final : public FileManager {
  public:
    explicit FakeFileManager(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
    bool show(const std::vector<std::string>& uris, bool reveal) override {
        record(*desktop_, "fileManagerShown", {{"uris", uris}, {"reveal", reveal}});
        // Reports success for whatever was asked, an empty list included.
        return true;
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
};

class FakeSoundOutput final : public SoundOutput {
  public:
    explicit FakeSoundOutput(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::vector<AudioOutputDevice> devices() const override {
        std::lock_guard lock(mutex_);
        // The device is copied while the lock is held, so the caller's list does not change with
        // later volume or mute calls.
        return {speakers_};
    }
    void setVolume(double level) override {
        {
            // The lock covers only the device and is released before the journal is called. Two
            // threads setting the volume at once may therefore be journalled in a different order
            // from the one in which their levels were stored.
            std::lock_guard lock(mutex_);
            speakers_.volume = level;
        }
        record(*desktop_, "volumeSet", {{"volume", level}});
    }
    void setMuted(bool muted) override {
        {
            std::lock_guard lock(mutex_);
            speakers_.muted = muted;
        }
        record(*desktop_, "muteSet", {{"muted", muted}});
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
    mutable std::mutex mutex_;
    AudioOutputDevice speakers_{"fake-speakers", "Built-in Speakers", true, 0.5, false};
};

class FakePrintService final : public PrintService {
  public:
    explicit FakePrintService(std::shared_ptr<FakeDesktop> desktop)
        : desktop_(std::move(desktop)) {}
    int print(const PrintRequest& request) override {
        // A request that names no printer is recorded with an empty string, so "printer" is
        // present in each entry.
        record(*desktop_, "printed",
               {{"file", request.file.string()},
                {"printer", request.printer.value_or("")},
                {"copies", request.copies},
                {"title", request.title}});
        // The entry is journalled before the job gets its number and does not contain it. Counting
        // under the lock gives concurrent calls different numbers: the first to get here returns
        // 1, the next 2.
        std::lock_guard lock(mutex_);
        return ++lastJob_;
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
    std::mutex mutex_;
    int lastJob_ = 0;
};

class FakeNetworkControl final : public NetworkControl {
  public:
    explicit FakeNetworkControl(std::shared_ptr<FakeDesktop> desktop)
        : desktop_(std::move(desktop)) {}
    // No radio state is kept, so a joinWifi after Wi-Fi was switched off is recorded like any
    // other.
    void setWifiEnabled(bool enabled) override {
        record(*desktop_, "wifiPowerSet", {{"enabled", enabled}});
    }
    void joinWifi(const WifiJoinRequest& request) override {
        // The journal is printed by simulations, so the password shows only as present or not.
        record(*desktop_, "wifiJoined",
               {{"ssid", request.ssid},
                {"withPassword", request.password.has_value()},
                {"hidden", request.hidden}});
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
};

}  // namespace

std::shared_ptr<FileManager> makeFakeFileManager(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeFileManager>(std::move(desktop));
}

std::shared_ptr<SoundOutput> makeFakeSoundOutput(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeSoundOutput>(std::move(desktop));
}

std::shared_ptr<PrintService> makeFakePrintService(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakePrintService>(std::move(desktop));
}

std::shared_ptr<NetworkControl> makeFakeNetworkControl(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeNetworkControl>(std::move(desktop));
}

}  // namespace orvex::fake
