#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "platform/InputSynthesizer.h"
#include "platform/linux/x11/X11SentKeys.h"

struct _XDisplay;

namespace orvex::x11 {

// Posts input through the XTest extension on a connection of its own. Calls may come from any
// thread: they take turns on the connection. Keys held by the user's modifiers are released for
// the synthesis and pressed again afterwards only while a keyboard other than the synthetic one
// still holds them, so nothing typed comes out as a Control- or Alt-letter and no modifier is ever
// left down. Characters the layout lacks are typed through spare key codes, mapped for the
// purpose and unmapped again after a short grace (a client reads the mapping when it handles the
// key, which may be well after the key was sent). Each call first makes sure the server it last
// spoke to still answers: a lost server is reconnected on the next call (one restarted meanwhile
// gets that call), which fails with InputSynthesizerError while none answers. Every key it sends is
// entered in `sentKeys` first, so the keyboard tap can tell the engine's own input from a user's.
class X11InputSynthesizer final : public InputSynthesizer {
  public:
    // Opens the display (nullptr for $DISPLAY); nothing when there is no X server or it lacks
    // XTest.
    static std::shared_ptr<X11InputSynthesizer> connect(const char* displayName,
                                                        std::shared_ptr<X11SentKeys> sentKeys);
    // A synthesizer for a display whose server does not answer yet: each call tries to connect,
    // failing as for a lost server until one answers.
    static std::shared_ptr<X11InputSynthesizer> awaitServer(std::string displayName,
                                                            std::shared_ptr<X11SentKeys> sentKeys);
    ~X11InputSynthesizer() override;

    void postKeyEvent(const KeyEvent& event) override;
    void typeText(const std::string& utf8Text) override;
    void postMouseEvent(const MouseEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    Point pointerLocation() const override;
    std::vector<std::string> focusedWindowClass() const override;

    // How long spare key codes stay mapped after the last character typed through them.
    static constexpr Duration spareGrace = std::chrono::milliseconds(500);

  private:
    // `display` is nothing until a server answers.
    X11InputSynthesizer(std::string displayName, _XDisplay* display,
                        std::shared_ptr<X11SentKeys> sentKeys);
    // Takes a fresh connection: its modifier key and spare key codes.
    void adopt(_XDisplay* display);
    // Reconnects when the server went away; throws InputSynthesizerError when none answers.
    void ensureConnected();
    // The same for the queries.
    void connectedDisplay() const;

    struct HeldModifiers {
        std::vector<unsigned> keycodes;
    };
    HeldModifiers releaseHeldModifiers(unsigned keep);
    void restoreModifiers(const HeldModifiers& held);
    void sendKey(unsigned keycode, bool down);
    struct TypedKey {
        unsigned keycode;
        bool shifted;
    };
    struct SpareUse {
        unsigned keycode;
        unsigned long sym;
    };
    TypedKey resolve(char32_t codePoint, std::vector<SpareUse>& newSpares);
    void typeKeys(const std::vector<TypedKey>& keys, std::vector<SpareUse>& newSpares);
    void unmapSpares();
    void restoreLoop();
    void checkConnection() const;

    std::string displayName_;
    _XDisplay* display_ = nullptr;
    std::shared_ptr<X11SentKeys> sentKeys_;
    mutable std::mutex mutex_;
    bool broken_ = false;
    unsigned shiftKeycode_ = 0;
    // Key codes with no symbol at all, free to carry characters the layout lacks.
    std::vector<unsigned> spareKeycodes_;
    size_t nextSpare_ = 0;
    std::vector<SpareUse> mappedSpares_;
    // The spares the keys of the batch being built type through.
    std::set<unsigned> batchSpares_;
    bool usedInBatch(unsigned keycode) const { return batchSpares_.count(keycode) != 0; }
    std::optional<std::chrono::steady_clock::time_point> unmapAt_;
    std::condition_variable restoreWake_;
    bool stopping_ = false;
    std::thread restoreThread_;
};

}  // namespace orvex::x11
