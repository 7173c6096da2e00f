#include "platform/linux/x11/X11KeyboardTap.h"

#include "platform/linux/x11/X11TapSession.h"

namespace orvex::x11 {

std::shared_ptr<X11KeyboardTap> X11KeyboardTap::connect(RunLoop& loop, std::string display,
                                                        std::shared_ptr<X11SentKeys> sentKeys) {
    auto tap = std::shared_ptr<X11KeyboardTap>(
        new X11KeyboardTap(loop, std::move(display), std::move(sentKeys)));
    tap->session_ = tap->openSession();
    return tap->session_ ? tap : nullptr;
}

std::shared_ptr<X11KeyboardTap> X11KeyboardTap::awaitServer(RunLoop& loop, std::string display,
                                                            std::shared_ptr<X11SentKeys> sentKeys) {
    auto tap = std::shared_ptr<X11KeyboardTap>(
        new X11KeyboardTap(loop, std::move(display), std::move(sentKeys)));
    tap->retryEvery("no X server answers at " + tap->display_ + " yet");
    return tap;
}

X11KeyboardTap::X11KeyboardTap(RunLoop& loop, std::string display,
                               std::shared_ptr<X11SentKeys> sentKeys)
    : loop_(loop), display_(std::move(display)), sentKeys_(std::move(sentKeys)) {}

X11KeyboardTap::~X11KeyboardTap() {
    if (reconnectTimer_) {
        reconnectTimer_->cancel();
    }
    // Joins the X thread before the handlers it posts to go.
    session_.reset();
}

std::unique_ptr<X11TapSession> X11KeyboardTap::openSession() {
    // The X thread hands everything to the main loop; a task that finds the tap gone does
    // nothing, and one from a session since replaced finds a new session and is dropped.
    std::weak_ptr<X11KeyboardTap> weak = weak_from_this();
    X11TapSession::Callbacks callbacks;
    auto session = std::make_shared<X11TapSession*>(nullptr);
    callbacks.onKeyEvent = [this, weak, session](uint64_t id, const KeyEvent& event) {
        loop_.post([weak, session, id, event] {
            auto self = weak.lock();
            if (self && self->session_.get() == *session) {
                self->deliver(id, event);
            }
        });
    };
    callbacks.onStrokesRefused = [this, weak, session](const std::vector<KeyStroke>& strokes) {
        loop_.post([weak, session, strokes] {
            auto self = weak.lock();
            if (!self || self->session_.get() != *session || !self->handlers_.onStrokeUnavailable) {
                return;
            }
            for (const KeyStroke& stroke : strokes) {
                self->handlers_.onStrokeUnavailable(stroke);
            }
        });
    };
    callbacks.onBroken = [this, weak, session] {
        loop_.post([weak, session] {
            auto self = weak.lock();
            if (self && self->session_.get() == *session) {
                self->sessionLost();
            }
        });
    };
    auto opened = X11TapSession::open(display_, sentKeys_, std::move(callbacks));
    *session = opened.get();
    return opened;
}

bool X11KeyboardTap::install(KeyboardTapHandlers handlers) {
    const bool first = !installed_;
    handlers_ = std::move(handlers);
    installed_ = true;
    enabled_ = true;
    pushState();
    if (first && down_) {
        // Hotkeys that cannot fire yet are said to be off, as after a loss; told on the loop's
        // next turn, since the installer is still setting itself up.
        std::weak_ptr<X11KeyboardTap> weak = weak_from_this();
        loop_.post([weak] {
            auto self = weak.lock();
            if (self && self->down_ && self->handlers_.onSessionChanged) {
                self->handlers_.onSessionChanged(*self->down_);
            }
        });
    }
    return true;
}

void X11KeyboardTap::remove() {
    installed_ = false;
    enabled_ = false;
    handlers_ = {};
    pushState();
}

void X11KeyboardTap::setEnabled(bool enabled) {
    if (!installed_) {
        return;
    }
    enabled_ = enabled;
    pushState();
}

void X11KeyboardTap::publishSwallowableStrokes(const SwallowableStrokes& strokes) {
    published_ = strokes;
    if (session_) {
        session_->setStrokes(published_.firstStrokes,
                             published_.sequenceInProgress() || published_.awaitingRelease);
    }
}

void X11KeyboardTap::pushState() {
    if (!session_) {
        return;
    }
    session_->setStrokes(published_.firstStrokes,
                         published_.sequenceInProgress() || published_.awaitingRelease);
    session_->setEnabled(installed_ && enabled_);
}

void X11KeyboardTap::sync() {
    if (session_) {
        session_->sync();
    }
}

void X11KeyboardTap::deliver(uint64_t id, const KeyEvent& event) {
    bool swallow = false;
    if (installed_ && enabled_ && handlers_.onKeyEvent) {
        swallow = handlers_.onKeyEvent(event);
    }
    // The handler may have replaced or dropped the session (a stop, a lost server).
    if (session_) {
        session_->decide(id, swallow,
                         published_.sequenceInProgress() || published_.awaitingRelease);
    }
}

void X11KeyboardTap::sessionLost() {
    session_.reset();
    if (sentKeys_) {
        sentKeys_->clear();
    }
    retryEvery("the X server at " + display_ + " went away");
    if (handlers_.onSessionChanged) {
        handlers_.onSessionChanged(*down_);
    }
}

void X11KeyboardTap::retryEvery(std::string why) {
    down_ = std::move(why);
    std::weak_ptr<X11KeyboardTap> weak = weak_from_this();
    reconnectTimer_ = loop_.scheduleRepeating(reconnectInterval, [weak] {
        if (auto self = weak.lock()) {
            self->reconnect();
        }
    });
}

void X11KeyboardTap::reconnect() {
    session_ = openSession();
    if (!session_) {
        return;
    }
    reconnectTimer_->cancel();
    reconnectTimer_.reset();
    down_.reset();
    pushState();
    if (handlers_.onSessionChanged) {
        handlers_.onSessionChanged(std::nullopt);
    }
}

}  // namespace orvex::x11
