// Notifications, sounds and session control of a session that has no service to show or play them.
#include "platform/Notifier.h"
#include "platform/SessionControl.h"
#include "platform/SoundPlayer.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Refuses notifications, sounds and session commands by throwing, each class using its service's
// own error type with the reason given at construction as the message. Nothing is queued or
// retried, so a call fails the same way every time. The factories at the end return each class
// behind its interface.
class UnavailableNotifier final : public Notifier {
  public:
    explicit UnavailableNotifier(std::string reason) : reason_(std::move(reason)) {}
    void post(const NotificationRequest&) override { throw NotifierError(reason_); }

  private:
    std::string reason_;
};

class UnavailableSoundPlayer final : public SoundPlayer {
  public:
    explicit UnavailableSoundPlayer(std::string reason) : reason_(std::move(reason)) {}
    void play(const SoundRequest&) override { throw SoundPlayerError(reason_); }

  private:
    std::string reason_;
};

// All three commands return nothing, so the exception is what keeps a caller from believing that
// the screen was locked or the session ended.
class UnavailableSessionControl final : public SessionControl {
  public:
    explicit UnavailableSessionControl(std::string reason) : reason_(std::move(reason)) {}
    void lockScreen() override { throw SessionControlError(reason_); }
    void suspend() override { throw SessionControlError(reason_); }
    void logOut() override { throw SessionControlError(reason_); }

  private:
    std::string reason_;
};

}  // namespace

std::shared_ptr<SessionControl> unavailableSessionControl(std::string reason) {
    return std::make_shared<UnavailableSessionControl>(std::move(reason));
}

std::shared_ptr<Notifier> unavailableNotifier(std::string reason) {
    return std::make_shared<UnavailableNotifier>(std::move(reason));
}

std::shared_ptr<SoundPlayer> unavailableSoundPlayer(std::string reason) {
    return std::make_shared<UnavailableSoundPlayer>(std::move(reason));
}

}  // namespace orvex
