// Keyboard, input and pasteboard services of a machine without a desktop to drive.
#include <stdexcept>

#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/Pasteboard.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Nothing to filter: install() refuses as a desktop without the permission does, so the engine
// reports the hotkeys as not started.
class UnavailableKeyboardTap final : public KeyboardTap {
  public:
    bool install(KeyboardTapHandlers) override { return false; }
    void remove() override {}
    bool isInstalled() const override { return false; }
    void setEnabled(bool) override {}
    bool isEnabled() const override { return false; }
    bool isInputMonitoringPermitted() const override { return false; }
    void publishSwallowableStrokes(const SwallowableStrokes&) override {}
};

class UnavailableInputSynthesizer final : public InputSynthesizer {
  public:
    explicit UnavailableInputSynthesizer(std::string reason) : reason_(std::move(reason)) {}
    void postKeyEvent(const KeyEvent&) override { fail(); }
    void typeText(const std::string&) override { fail(); }
    void postMouseEvent(const MouseEvent&) override { fail(); }
    void postScrollEvent(const ScrollEvent&) override { fail(); }
    Point pointerLocation() const override { return {}; }
    std::vector<std::string> focusedWindowClass() const override { return {}; }
    std::optional<std::string> unavailableReason() const override { return reason_; }

  private:
    [[noreturn]] void fail() const { throw InputSynthesizerError(reason_); }
    std::string reason_;
};

// Reads find nothing; a write throws, since text the caller meant to paste would otherwise be
// lost without a word.
class UnavailablePasteboard final : public Pasteboard {
  public:
    explicit UnavailablePasteboard(std::string reason) : reason_(std::move(reason)) {}
    std::optional<std::string> readString() const override { return std::nullopt; }
    void writeString(const std::string&) override { throw PasteboardError(reason_); }
    int64_t changeCount() const override { return 0; }
    std::vector<std::string> availableTypes() const override { return {}; }

  private:
    std::string reason_;
};

}  // namespace

std::shared_ptr<KeyboardTap> unavailableKeyboardTap(std::string) {
    return std::make_shared<UnavailableKeyboardTap>();
}

std::shared_ptr<InputSynthesizer> unavailableInputSynthesizer(std::string reason) {
    return std::make_shared<UnavailableInputSynthesizer>(std::move(reason));
}

std::shared_ptr<Pasteboard> unavailablePasteboard(std::string reason) {
    return std::make_shared<UnavailablePasteboard>(std::move(reason));
}

}  // namespace orvex
