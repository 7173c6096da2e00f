// The simulated session's notifications, sounds and session control: each request goes to the
// desktop's journal.
#include "platform/fake/FakeSessionServices.h"

namespace orvex::fake {
namespace {

// Shares ownership of the desktop, so the desktop lives at least as long as the notifier that
// writes to its journal.
class FakeNotifier final : public Notifier {
  public:
    explicit FakeNotifier(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
    void post(const NotificationRequest& request) override {
        desktop_->journal().append(journal::SessionRequest{
            "notificationPosted", {{"title", request.title}, {"body", request.body}}});
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
};

class FakeSoundPlayer final : public SoundPlayer {
  public:
    explicit FakeSoundPlayer(std::shared_ptr<FakeDesktop> desktop) : desktop_(std::move(desktop)) {}
    void play(const SoundRequest& request) override {
        // Indexed by the numeric value of request.kind, so the order must follow that enum: 0 is
        // recorded as "file", 1 as "themeSound" and 2 as "beep". The index is used unchecked, so a
        // new kind needs its name added here.
        static constexpr const char* kKinds[] = {"file", "themeSound", "beep"};
        desktop_->journal().append(journal::SessionRequest{
            "soundPlayed",
            {{"kind", kKinds[static_cast<int>(request.kind)]}, {"name", request.name}}});
    }

  private:
    std::shared_ptr<FakeDesktop> desktop_;
};

class FakeSessionControl final : public SessionControl {
  public:
    explicit FakeSessionControl(std::shared_ptr<FakeDesktop> desktop)
        : desktop_(std::move(desktop)) {}
    void lockScreen() override { record("screenLocked"); }
    void suspend() override { record("suspendRequested"); }
    void logOut() override { record("logOutRequested"); }

  private:
    // The three requests above differ only in name and carry no details. They pass an empty JSON
    // object rather than a JSON null, so the session requests made here have an object in that
    // place.
    void record(const char* request) {
        desktop_->journal().append(journal::SessionRequest{request, nlohmann::json::object()});
    }
    std::shared_ptr<FakeDesktop> desktop_;
};

}  // namespace

// The pointer is taken by value and moved on into the object, so a caller that passes a copy keeps
// its own share of the desktop.
std::shared_ptr<SessionControl> makeFakeSessionControl(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeSessionControl>(std::move(desktop));
}

std::shared_ptr<Notifier> makeFakeNotifier(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeNotifier>(std::move(desktop));
}

std::shared_ptr<SoundPlayer> makeFakeSoundPlayer(std::shared_ptr<FakeDesktop> desktop) {
    return std::make_shared<FakeSoundPlayer>(std::move(desktop));
}

}  // namespace orvex::fake
