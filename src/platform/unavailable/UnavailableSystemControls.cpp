// Volume, printing, network control and the file manager of a machine that has no service for
// them.
#include "platform/FileManager.h"
#include "platform/NetworkControl.h"
#include "platform/PrintService.h"
#include "platform/SoundOutput.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Unlike the three classes below, this one answers instead of throwing: show() returns false
// whatever paths it gets, so it needs no reason text.
class NoFileManager final : public FileManager {
  public:
    bool show(const std::vector<std::string>&, bool) override { return false; }
};

// Every override throws the stored reason, devices() included, so a caller gets an error and not
// an empty list that would read as a machine without outputs.
class UnavailableSoundOutput final : public SoundOutput {
  public:
    explicit UnavailableSoundOutput(std::string reason) : reason_(std::move(reason)) {}
    std::vector<AudioOutputDevice> devices() const override { throw SoundOutputError(reason_); }
    void setVolume(double) override { throw SoundOutputError(reason_); }
    void setMuted(bool) override { throw SoundOutputError(reason_); }

  private:
    std::string reason_;
};

// print() never yields a number here; the call ends in a PrintError that carries the reason.
class UnavailablePrintService final : public PrintService {
  public:
    explicit UnavailablePrintService(std::string reason) : reason_(std::move(reason)) {}
    int print(const PrintRequest&) override { throw PrintError(reason_); }

  private:
    std::string reason_;
};

// Both calls throw without looking at their arguments, so nothing in a join request is used.
class UnavailableNetworkControl final : public NetworkControl {
  public:
    explicit UnavailableNetworkControl(std::string reason) : reason_(std::move(reason)) {}
    void setWifiEnabled(bool) override { throw NetworkControlError(reason_); }
    void joinWifi(const WifiJoinRequest&) override { throw NetworkControlError(reason_); }

  private:
    std::string reason_;
};

}  // namespace

std::shared_ptr<FileManager> absentFileManager() {
    return std::make_shared<NoFileManager>();
}

// The reason is moved through make_shared into the object, which then owns its text. The two
// factories below hand theirs over in the same way.
std::shared_ptr<SoundOutput> unavailableSoundOutput(std::string reason) {
    return std::make_shared<UnavailableSoundOutput>(std::move(reason));
}

std::shared_ptr<PrintService> unavailablePrintService(std::string reason) {
    return std::make_shared<UnavailablePrintService>(std::move(reason));
}

std::shared_ptr<NetworkControl> unavailableNetworkControl(std::string reason) {
    return std::make_shared<UnavailableNetworkControl>(std::move(reason));
}

}  // namespace orvex
