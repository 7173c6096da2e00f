#include "platform/linux/x11/X11TapSession.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::x11 {
namespace {

// Raw events and decisions are kept for this many keys at most: a grabbed key is one of the
// last few typed, so older ones can no longer meet their key.
constexpr uint64_t kDecisionsKept = 256;

}  // namespace

std::unique_ptr<X11TapSession> X11TapSession::open(const std::string& display,
                                                   std::shared_ptr<X11SentKeys> sentKeys,
                                                   Callbacks callbacks) {
    DisplayPtr connection{openDisplay(display.c_str())};
    if (!connection) {
        return nullptr;
    }
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(connection.get(), "XInputExtension", &opcode, &firstEvent, &firstError)) {
        return nullptr;
    }
    // 2.2 announces that raw events are wanted even while another client holds the keyboard.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(connection.get(), &major, &minor) != Success ||
        (major * 100 + minor) < 202) {
        return nullptr;
    }
    return std::unique_ptr<X11TapSession>(new X11TapSession(
        std::move(connection), opcode, std::move(sentKeys), std::move(callbacks)));
}

X11TapSession::X11TapSession(DisplayPtr display, int xiOpcode,
                             std::shared_ptr<X11SentKeys> sentKeys, Callbacks callbacks)
    : sentKeys_(std::move(sentKeys)), callbacks_(std::move(callbacks)), xiOpcode_(xiOpcode) {
    Display* connection = display.get();
    root_ = DefaultRootWindow(connection);
    // The physical (slave) keyboards' raw events: a master keyboard's are held back with its
    // other events while a synchronous grab has it frozen, and the engine has to see the keys
    // that come after the frozen one to decide on it.
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XIEventMask events{XIAllDevices, sizeof mask, mask};
    XISelectEvents(connection, root_, &events, 1);
    // Without it a held key would come as a press and release per repeat.
    XkbSetDetectableAutoRepeat(connection, True, nullptr);
    thread_ = std::make_unique<X11EventThread>(
        std::move(display), [this](XEvent& event) { handle(event); },
        [this] {
            if (callbacks_.onBroken) {
                callbacks_.onBroken();
            }
        });
    thread_->post([this] {
        readModifierMap();
        readKeyboardState();
    });
}

X11TapSession::~X11TapSession() {
    thread_->stop();
}

void X11TapSession::setStrokes(std::shared_ptr<const std::vector<KeyStroke>> firstStrokes,
                               bool holdKeyboard) {
    thread_->post([this, firstStrokes = std::move(firstStrokes), holdKeyboard] {
        if (firstStrokes != firstStrokes_) {
            firstStrokes_ = firstStrokes;
            X11GrabPlan plan(firstStrokes_ ? *firstStrokes_ : std::vector<KeyStroke>{});
            if (enabled_) {
                const X11GrabPlan::Change change = plan.changeFrom(plan_);
                if (change.releaseAll) {
                    releaseAllGrabs();
                }
                releaseGrabs(change.release);
                plan_ = std::move(plan);
                installGrabs(change.add);
            } else {
                plan_ = std::move(plan);
            }
        }
        wantHold_ = holdKeyboard;
        // Taking the keyboard follows the key that asked for it. Letting go waits for the keys the
        // engine has seen and the grab has yet to bring (a sequence's last key among them).
        if (!wantHold_ && !frozen_ && seen_.empty()) {
            holdNow_ = false;
            releaseKeyboard();
        }
        XFlush(thread_->display());
    });
}

void X11TapSession::setEnabled(bool enabled) {
    thread_->post([this, enabled] {
        if (enabled == enabled_) {
            return;
        }
        enabled_ = enabled;
        if (enabled_) {
            installGrabs(plan_.allGrabs());
            holdNow_ = wantHold_;
            holdKeyboardIfWanted();
        } else {
            if (frozen_) {
                apply({Decision::pass, std::nullopt});
            }
            releaseKeyboard();
            releaseAllGrabs();
        }
        XFlush(thread_->display());
    });
}

void X11TapSession::decide(uint64_t id, bool swallow, bool holdAfter) {
    thread_->post([this, id, swallow, holdAfter] {
        recordDecision(id, swallow ? Decision::swallow : Decision::pass);
        Verdict& verdict = decisions_.at(id);
        verdict.holdAfter = holdAfter;
        if (frozen_ && frozen_->id == id) {
            apply(verdict);
        }
    });
}

void X11TapSession::sync() {
    thread_->call([this] {
        if (!thread_->isBroken()) {
            XSync(thread_->display(), False);
        }
    });
}

void X11TapSession::recordDecision(uint64_t id, Decision decision) {
    // A key decided here already (the engine's own key, a modifier) keeps that decision.
    decisions_.emplace(id, Verdict{decision, std::nullopt});
    while (!decisions_.empty() && decisions_.begin()->first + kDecisionsKept < id) {
        decisions_.erase(decisions_.begin());
    }
}

void X11TapSession::handle(XEvent& event) {
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
        if (XGetEventData(thread_->display(), &event.xcookie)) {
            handleRaw(event.xcookie.data);
            XFreeEventData(thread_->display(), &event.xcookie);
        }
        return;
    }
    if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.window == root_) {
        handleGrabbedKey(event.xkey.keycode, event.type == KeyPress, event.xkey.state);
        return;
    }
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request == MappingModifier) {
            readModifierMap();
        }
        // Grabs name key codes, which stay with the physical keys; a new layout can still drop
        // them on some servers, so a change that touches a grabbed key grabs everything again.
        if (event.xmapping.request != MappingPointer && enabled_) {
            const unsigned first = static_cast<unsigned>(event.xmapping.first_keycode);
            const unsigned last = first + static_cast<unsigned>(event.xmapping.count);
            const bool touchesGrab =
                event.xmapping.request == MappingModifier ||
                std::any_of(plan_.grabs().begin(), plan_.grabs().end(), [&](const auto& entry) {
                    return entry.first.keycode >= first && entry.first.keycode < last;
                });
            if (touchesGrab) {
                releaseAllGrabs();
                installGrabs(plan_.allGrabs());
            }
        }
    }
}

void X11TapSession::handleRaw(const void* data) {
    const auto* raw = static_cast<const XIRawEvent*>(data);
    if (raw->evtype != XI_RawKeyPress && raw->evtype != XI_RawKeyRelease) {
        return;
    }
    const auto keycode = static_cast<unsigned>(raw->detail);
    // A master's raw event repeats its slave's.
    if (keycode >= keysDown_.size() || raw->deviceid != raw->sourceid) {
        return;
    }
    const bool down = raw->evtype == XI_RawKeyPress;
    const bool repeat = (raw->flags & XIKeyRepeat) != 0;
    const uint64_t id = nextId_++;
    seen_.push_back({id, keycode, down});
    while (seen_.size() > kDecisionsKept) {
        seen_.pop_front();
    }

    const unsigned modifier = modifierOfKey_[keycode];
    if (modifier != 0 && down && !repeat && (modifier & LockMask) != 0) {
        capsLocked_ = !capsLocked_;
    }
    if (modifier != 0 && down && !repeat && (modifier & kNumLockMask) != 0) {
        numLocked_ = !numLocked_;
    }
    keysDown_[keycode] = down;

    // The engine's own keys reach applications and fire nothing.
    if (sentKeys_ && sentKeys_->take(keycode, down)) {
        recordDecision(id, Decision::pass);
        return;
    }
    const auto virtualKey = virtualKeyCodeOf(keycode);
    if (!virtualKey || !enabled_) {
        recordDecision(id, Decision::pass);
        return;
    }
    KeyEvent event;
    event.keyCode = *virtualKey;
    event.flags = flagsOf(modifierState());
    event.isAutorepeat = repeat;
    if (modifier != 0) {
        event.type = KeyEventType::flagsChanged;
        recordDecision(id, Decision::modifier);
    } else {
        event.type = down ? KeyEventType::keyDown : KeyEventType::keyUp;
        if (isHeldElsewhere(keycode, down)) {
            recordDecision(id, Decision::pass);
            return;
        }
    }
    if (callbacks_.onKeyEvent) {
        callbacks_.onKeyEvent(id, event);
    }
}

bool X11TapSession::isHeldElsewhere(unsigned keycode, bool down) {
    if (!down) {
        const bool withheld = withheldPresses_[keycode];
        withheldPresses_[keycode] = false;
        return withheld;
    }
    // Raw events report every key, also those another client's grab takes: the engine would fire
    // a hotkey whose key that client already acts on. The grab that applies is the one of the
    // exact modifier state, locks included, as the raw events so far have left it (the server's
    // own state may be further on by now).
    const unsigned state = modifierState() | (numLocked_ ? kNumLockMask : 0u);
    const bool elsewhere = !activeGrab_ && heldElsewhere_.contains(KeyGrab{keycode, state});
    withheldPresses_[keycode] = elsewhere;
    return elsewhere;
}

void X11TapSession::handleGrabbedKey(unsigned keycode, bool down, unsigned state) {
    // Keys reach the grab in the order of their raw events, which come first; raw events passed
    // over belong to keys that went elsewhere.
    const auto match = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
        return seen.keycode == keycode && seen.down == down;
    });
    if (match == seen_.end()) {
        const auto virtualKey = virtualKeyCodeOf(keycode);
        if (down && enabled_ && virtualKey && modifierOfKey_[keycode] == 0) {
            // The server's repeats of a held key may come without a raw event of their own.
            frozen_ = Frozen{nextId_++, keycode, down};
            KeyEvent event;
            event.keyCode = *virtualKey;
            event.flags = flagsOf(state);
            event.isAutorepeat = true;
            if (callbacks_.onKeyEvent) {
                callbacks_.onKeyEvent(frozen_->id, event);
            }
            boundFrozenKey();
            return;
        }
        frozen_ = Frozen{0, keycode, down};
        apply({Decision::pass, std::nullopt});
        return;
    }
    frozen_ = Frozen{match->id, keycode, down};
    seen_.erase(seen_.begin(), std::next(match));
    if (const auto found = decisions_.find(frozen_->id); found != decisions_.end()) {
        apply(found->second);
        return;
    }
    boundFrozenKey();
}

void X11TapSession::boundFrozenKey() {
    boundTimer_ = thread_->setTimer(X11EventThread::Clock::now() + decisionBound, [this] {
        boundTimer_.reset();
        if (frozen_) {
            apply({Decision::pass, std::nullopt});
        }
    });
}

void X11TapSession::apply(Verdict verdict) {
    Decision decision = verdict.decision;
    if (verdict.holdAfter) {
        holdNow_ = *verdict.holdAfter;
    }
    Display* display = thread_->display();
    if (boundTimer_) {
        thread_->cancelTimer(*boundTimer_);
        boundTimer_.reset();
    }
    const Frozen frozen = *frozen_;
    frozen_.reset();
    if (decision == Decision::modifier) {
        // A modifier stays with the keyboard held for a sequence (the server still applies it to
        // every key that follows); outside one it goes where it would have gone.
        decision = activeGrab_ ? Decision::swallow : Decision::pass;
    }
    // An application that never saw a key go down is not shown it coming up.
    if (frozen.down) {
        swallowedPresses_[frozen.keycode] = decision == Decision::swallow;
    } else if (swallowedPresses_[frozen.keycode]) {
        swallowedPresses_[frozen.keycode] = false;
        decision = Decision::swallow;
    }
    if (decision == Decision::pass) {
        XAllowEvents(display, ReplayKeyboard, CurrentTime);
        activeGrab_ = false;
        holdKeyboardIfWanted();
    } else if (holdNow_ && enabled_) {
        if (!activeGrab_) {
            // Turns the key's passive grab into one that outlives the key's release.
            activeGrab_ = XGrabKeyboard(display, root_, False, GrabModeAsync, GrabModeSync,
                                        CurrentTime) == GrabSuccess;
        }
        XAllowEvents(display, SyncKeyboard, CurrentTime);
    } else {
        // Letting go of the key's grab lets the keys after it (the text its shortcut types among
        // them) reach the focused window.
        XUngrabKeyboard(display, CurrentTime);
        activeGrab_ = false;
    }
    if (activeGrab_ && !wantHold_ && seen_.empty()) {
        // The last key the engine had seen when it let go is through.
        holdNow_ = false;
        releaseKeyboard();
    }
    XFlush(display);
}

void X11TapSession::holdKeyboardIfWanted() {
    if (!holdNow_ || !enabled_ || activeGrab_ || thread_->isBroken()) {
        return;
    }
    // Keys seen so far reached their windows before this grab; only later ones come to it.
    seen_.clear();
    Display* display = thread_->display();
    activeGrab_ = XGrabKeyboard(display, root_, False, GrabModeAsync, GrabModeSync, CurrentTime) ==
                  GrabSuccess;
    if (activeGrab_) {
        // A synchronous grab starts frozen; each key is let through once the last is decided.
        XAllowEvents(display, SyncKeyboard, CurrentTime);
    }
}

void X11TapSession::releaseKeyboard() {
    if (!activeGrab_) {
        return;
    }
    XUngrabKeyboard(thread_->display(), CurrentTime);
    activeGrab_ = false;
}

void X11TapSession::installGrabs(const std::vector<KeyGrab>& grabs) {
    if (grabs.empty() || thread_->isBroken()) {
        return;
    }
    Display* display = thread_->display();
    // Errors come back by request number; one round trip at the end collects them all.
    ErrorTrap trap(display);
    std::vector<std::pair<unsigned long, KeyGrab>> requests;
    requests.reserve(grabs.size());
    for (const KeyGrab& grab : grabs) {
        requests.emplace_back(NextRequest(display), grab);
        XGrabKey(display, static_cast<int>(grab.keycode), grab.modifiers, root_, False,
                 GrabModeAsync, GrabModeSync);
    }
    std::vector<KeyStroke> refused;
    std::set<KeyGrab> refusedNow;
    for (const ErrorTrap::Error& error : trap.sync()) {
        if (error.errorCode != BadAccess) {
            continue;
        }
        const auto found = std::lower_bound(
            requests.begin(), requests.end(), error.serial,
            [](const auto& request, unsigned long serial) { return request.first < serial; });
        if (found == requests.end() || found->first != error.serial) {
            continue;
        }
        refusedNow.insert(found->second);
        const KeyStroke* stroke = plan_.strokeOf(found->second);
        if (stroke != nullptr && refused_.emplace(stroke->keyCode, stroke->modifiers).second) {
            refused.push_back(*stroke);
        }
    }
    // A grab taken now is ours, whoever held it before.
    for (const KeyGrab& grab : grabs) {
        if (refusedNow.contains(grab)) {
            heldElsewhere_.insert(grab);
        } else {
            heldElsewhere_.erase(grab);
        }
    }
    if (!refused.empty() && callbacks_.onStrokesRefused) {
        callbacks_.onStrokesRefused(refused);
    }
}

void X11TapSession::releaseGrabs(const std::vector<KeyGrab>& grabs) {
    for (const KeyGrab& grab : grabs) {
        heldElsewhere_.erase(grab);
        XUngrabKey(thread_->display(), static_cast<int>(grab.keycode), grab.modifiers, root_);
    }
}

void X11TapSession::releaseAllGrabs() {
    heldElsewhere_.clear();
    XUngrabKey(thread_->display(), AnyKey, AnyModifier, root_);
}

void X11TapSession::readModifierMap() {
    modifierOfKey_.fill(0);
    XModifierKeymap* map = XGetModifierMapping(thread_->display());
    if (map == nullptr) {
        return;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < map->max_keypermod; ++slot) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + slot];
            if (keycode != 0) {
                modifierOfKey_[keycode] |= static_cast<unsigned char>(1u << modifier);
            }
        }
    }
    XFreeModifiermap(map);
}

void X11TapSession::readKeyboardState() {
    char keys[32] = {};
    XQueryKeymap(thread_->display(), keys);
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        keysDown_[keycode] = (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
    }
    XkbStateRec state{};
    if (XkbGetState(thread_->display(), XkbUseCoreKbd, &state) == Success) {
        capsLocked_ = (state.locked_mods & LockMask) != 0;
        numLocked_ = (state.locked_mods & kNumLockMask) != 0;
    }
}

unsigned X11TapSession::modifierState() const {
    unsigned state = capsLocked_ ? LockMask : 0;
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        if (keysDown_[keycode] && (modifierOfKey_[keycode] & ~LockMask) != 0) {
            state |= modifierOfKey_[keycode] & ~LockMask;
        }
    }
    return state;
}

}  // namespace orvex::x11
