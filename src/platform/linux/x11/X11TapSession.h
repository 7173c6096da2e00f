#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/KeyEvent.h"
#include "platform/KeyboardTap.h"
#include "platform/linux/x11/X11EventThread.h"
#include "platform/linux/x11/X11GrabPlan.h"
#include "platform/linux/x11/X11SentKeys.h"

namespace orvex::x11 {

// The keyboard tap's connection to one X server, owned by an X11EventThread of its own: only that
// thread touches the connection, and the public calls post to it.
//
// Every key is seen through XInput2 raw events, which the server reports to the root window
// whatever grabs are in force, ahead of the key itself; the engine decides on those. Only passive
// grabs (XGrabKey, keyboard GrabModeSync) on the published first strokes, and while a sequence, a
// hold or a deferred tap is in progress an active grab of the whole keyboard (GrabModeSync), can
// take a key away from applications. A grabbed key freezes the keyboard until the engine has
// decided on it; grabbed keys come in the order of their raw events, which tells which raw event
// (and so which decision) is theirs. A swallowed key stays with the tap and the grab is let go at
// once (unless the keyboard is to stay held), so that text a shortcut types reaches the focused
// window; any other key is replayed to the focused window (ReplayKeyboard), keys typed meanwhile
// queued behind it in order.
class X11TapSession {
  public:
    struct Callbacks {
        // X thread: a key event for the engine, with the id its decision comes back with.
        std::function<void(uint64_t id, const KeyEvent& event)> onKeyEvent;
        // X thread: strokes whose combination another client holds already (BadAccess).
        std::function<void(const std::vector<KeyStroke>& strokes)> onStrokesRefused;
        // X thread, once: the server went away.
        std::function<void()> onBroken;
    };

    // How long a grabbed key may wait for the engine before it is passed on: the keyboard is
    // frozen meanwhile, and a stalled engine must not take the user's keyboard with it.
    static constexpr std::chrono::seconds decisionBound{1};

    // Connects to `display`; nothing when no server answers or it lacks XInput 2.2.
    static std::unique_ptr<X11TapSession> open(const std::string& display,
                                               std::shared_ptr<X11SentKeys> sentKeys,
                                               Callbacks callbacks);
    ~X11TapSession();
    X11TapSession(const X11TapSession&) = delete;
    X11TapSession& operator=(const X11TapSession&) = delete;

    bool isBroken() const { return thread_->isBroken(); }

    // Any thread. The strokes to grab, and whether to hold the whole keyboard.
    void setStrokes(std::shared_ptr<const std::vector<KeyStroke>> firstStrokes, bool holdKeyboard);
    // Any thread. A disabled session holds no grab and reports no key.
    void setEnabled(bool enabled);
    // Any thread but the X thread: waits until the server has handled what was asked so far.
    void sync();
    // Any thread. The engine's answer for the key event `id`: true keeps it from applications;
    // `holdAfter` says whether the engine wanted the whole keyboard once it had taken the key.
    void decide(uint64_t id, bool swallow, bool holdAfter);

  private:
    enum class Decision { pass, swallow, modifier };
    struct Verdict {
        Decision decision;
        // The engine's wish for the whole keyboard as of this key; nothing for keys decided here.
        std::optional<bool> holdAfter;
    };
    struct Frozen {
        uint64_t id;
        unsigned keycode;
        bool down;
    };

    X11TapSession(DisplayPtr display, int xiOpcode, std::shared_ptr<X11SentKeys> sentKeys,
                  Callbacks callbacks);
    void handle(union _XEvent& event);
    void handleRaw(const void* rawEvent);
    void handleGrabbedKey(unsigned keycode, bool down, unsigned state);
    // Passes the frozen key on if the engine has not answered within decisionBound.
    void boundFrozenKey();
    void apply(Verdict verdict);
    void holdKeyboardIfWanted();
    void releaseKeyboard();
    void installGrabs(const std::vector<KeyGrab>& grabs);
    void releaseGrabs(const std::vector<KeyGrab>& grabs);
    void releaseAllGrabs();
    // Whether the key event belongs to another client: it holds the key with the modifiers and
    // locks in force, and no grab of the whole keyboard takes the key first. Remembers a withheld
    // press for its release.
    bool isHeldElsewhere(unsigned keycode, bool down);
    void readModifierMap();
    void readKeyboardState();
    unsigned modifierState() const;
    void recordDecision(uint64_t id, Decision decision);

    std::shared_ptr<X11SentKeys> sentKeys_;
    Callbacks callbacks_;
    int xiOpcode_ = 0;
    unsigned long root_ = 0;

    // X thread only from here on.
    bool enabled_ = false;
    std::shared_ptr<const std::vector<KeyStroke>> firstStrokes_;
    X11GrabPlan plan_;
    // The engine's latest wish to hold the whole keyboard, and its wish as of the last key the
    // grabs have dealt with: the engine runs ahead of the keys still queued at the server.
    bool wantHold_ = false;
    bool holdNow_ = false;
    bool activeGrab_ = false;
    // Strokes reported as held by another client, each once; and the grabs of the plan another
    // client holds now, whose keys go to that client and so must not fire anything here as well.
    std::set<std::pair<int64_t, uint64_t>> refused_;
    std::set<KeyGrab> heldElsewhere_;
    // The modifier each key code sets (its X mask), the keys down and the Caps Lock and Num Lock
    // states, so that a raw event, which carries no modifier state, gets the flags it is typed
    // with and the grab that takes it is known.
    std::array<unsigned char, 256> modifierOfKey_{};
    std::bitset<256> keysDown_;
    // Keys whose press the tap kept from applications: their release is kept too.
    std::bitset<256> swallowedPresses_;
    // Keys whose press went to the client that holds its combination, unseen by the engine: their
    // release goes unseen too.
    std::bitset<256> withheldPresses_;
    bool capsLocked_ = false;
    bool numLocked_ = false;
    uint64_t nextId_ = 1;
    struct Seen {
        uint64_t id;
        unsigned keycode;
        bool down;
    };
    // The raw events not yet met by a grabbed key, oldest first.
    std::deque<Seen> seen_;
    std::map<uint64_t, Verdict> decisions_;
    std::optional<Frozen> frozen_;
    std::optional<uint64_t> boundTimer_;
    std::unique_ptr<X11EventThread> thread_;
};

}  // namespace orvex::x11
