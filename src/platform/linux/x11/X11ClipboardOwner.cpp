#include "platform/linux/x11/X11ClipboardOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <climits>
#include <cstring>

#include "platform/linux/x11/X11Text.h"

namespace orvex::x11 {

struct X11ClipboardOwner::Atoms {
    Atom clipboard, targets, utf8, string, textPlainUtf8, text, incr, property;
    int fixesEventBase = 0;
};

// An INCR answer in progress: the requestor deletes the property for each next piece.
struct X11ClipboardOwner::Transfer {
    Atom type;
    std::string bytes;
    size_t offset = 0;
};

struct X11ClipboardOwner::Read {
    Atom target;
    std::chrono::milliseconds timeout;
    std::promise<std::optional<Converted>> result;
    bool incremental = false;
    Atom type = None;
    std::string bytes;
    uint64_t timer = 0;
};

namespace {

std::string latin1Of(const std::string& utf8) {
    std::string out;
    for (const char32_t cp : codePointsOf(utf8)) {
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    return out;
}

}  // namespace

std::shared_ptr<X11ClipboardOwner> X11ClipboardOwner::open(const char* displayName,
                                                           size_t incrChunkSize) {
    DisplayPtr display(openDisplay(displayName));
    if (!display) {
        return nullptr;
    }
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display.get(), &eventBase, &errorBase)) {
        return nullptr;
    }
    return std::shared_ptr<X11ClipboardOwner>(
        new X11ClipboardOwner(std::move(display), incrChunkSize));
}

X11ClipboardOwner::X11ClipboardOwner(DisplayPtr display, size_t incrChunkSize)
    : incrChunkSize_(incrChunkSize), atoms_(std::make_unique<Atoms>()) {
    Display* d = display.get();
    Atoms& a = *atoms_;
    a.clipboard = XInternAtom(d, "CLIPBOARD", False);
    a.targets = XInternAtom(d, "TARGETS", False);
    a.utf8 = XInternAtom(d, "UTF8_STRING", False);
    a.string = XA_STRING;
    a.textPlainUtf8 = XInternAtom(d, "text/plain;charset=utf-8", False);
    a.text = XInternAtom(d, "TEXT", False);
    a.incr = XInternAtom(d, "INCR", False);
    a.property = XInternAtom(d, "ORVEX_SELECTION", False);
    int errorBase = 0;
    XFixesQueryExtension(d, &a.fixesEventBase, &errorBase);
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, window_, PropertyChangeMask);
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), a.clipboard,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(d, False);
    thread_ = std::make_unique<X11EventThread>(
        std::move(display), [this](XEvent& event) { handle(event); },
        [this] {
            // Nobody can answer any more; waiting readers learn it now rather than at their
            // time-out.
            while (!reads_.empty()) {
                finishRead(std::nullopt);
            }
        });
}

X11ClipboardOwner::~X11ClipboardOwner() {
    // The thread stops first, so no event reaches a half-destroyed owner.
    thread_->stop();
}

bool X11ClipboardOwner::write(const std::string& text) {
    return thread_->call([&] {
        if (thread_->isBroken()) {
            return false;
        }
        Display* d = thread_->display();
        XSetSelectionOwner(d, atoms_->clipboard, window_, CurrentTime);
        // The server may not grant the selection, and the connection may go meanwhile; the owner
        // it answers with is also the one every other client finds from now on.
        if (XGetSelectionOwner(d, atoms_->clipboard) != window_ || thread_->isBroken()) {
            return false;
        }
        owned_ = text;
        ++changes_;
        return true;
    });
}

std::optional<std::string> X11ClipboardOwner::ownText() {
    return thread_->call([&]() -> std::optional<std::string> {
        // The loss of ownership may still be on its way to this thread, so the server is asked.
        if (thread_->isBroken() ||
            XGetSelectionOwner(thread_->display(), atoms_->clipboard) != window_) {
            return std::nullopt;
        }
        return owned_;
    });
}

std::vector<std::string> X11ClipboardOwner::targetNames() {
    return {"TARGETS", "UTF8_STRING", "STRING", "text/plain;charset=utf-8"};
}

std::vector<std::string> X11ClipboardOwner::atomNames(const std::string& atomList) {
    return thread_->call([&] {
        std::vector<std::string> names;
        const size_t count = atomList.size() / sizeof(long);
        for (size_t i = 0; i < count && !thread_->isBroken(); ++i) {
            long atom = 0;
            std::memcpy(&atom, atomList.data() + i * sizeof(long), sizeof atom);
            if (char* name = XGetAtomName(thread_->display(), static_cast<Atom>(atom))) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        return names;
    });
}

std::optional<X11ClipboardOwner::Converted> X11ClipboardOwner::convert(
    const std::string& target, std::chrono::milliseconds timeout) {
    auto read = std::make_shared<Read>();
    read->timeout = timeout;
    auto result = read->result.get_future();
    thread_->post([this, target, read = std::move(read)]() mutable {
        if (thread_->isBroken()) {
            read->result.set_value(std::nullopt);
            return;
        }
        read->target = XInternAtom(thread_->display(), target.c_str(), False);
        reads_.push_back(std::move(read));
        if (reads_.size() == 1) {
            startNextRead();
        }
    });
    return result.get();
}

void X11ClipboardOwner::startNextRead() {
    if (reads_.empty()) {
        return;
    }
    Display* d = thread_->display();
    Read& read = *reads_.front();
    if (XGetSelectionOwner(d, atoms_->clipboard) == None) {
        finishRead(std::nullopt);
        return;
    }
    XDeleteProperty(d, window_, atoms_->property);
    XConvertSelection(d, atoms_->clipboard, read.target, atoms_->property, window_, CurrentTime);
    XFlush(d);
    read.timer = thread_->setTimer(X11EventThread::Clock::now() + read.timeout,
                                   [this] { finishRead(std::nullopt); });
}

void X11ClipboardOwner::finishRead(std::optional<Converted> result) {
    if (reads_.empty()) {
        return;
    }
    std::shared_ptr<Read> read = std::move(reads_.front());
    reads_.pop_front();
    thread_->cancelTimer(read->timer);
    read->result.set_value(std::move(result));
    if (!thread_->isBroken()) {
        startNextRead();
    }
}

void X11ClipboardOwner::readProperty() {
    Display* d = thread_->display();
    Read& read = *reads_.front();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window_, atoms_->property, 0, LONG_MAX / 4, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success) {
        finishRead(std::nullopt);
        return;
    }
    // Xlib hands 32-bit items out as longs.
    const size_t itemSize = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::string bytes(reinterpret_cast<const char*>(data), count * itemSize);
    if (data != nullptr) {
        XFree(data);
    }
    if (type == atoms_->incr && !read.incremental) {
        // The owner now sends pieces, each announced by a new value of the property.
        read.incremental = true;
        thread_->cancelTimer(read.timer);
        read.timer = thread_->setTimer(X11EventThread::Clock::now() + read.timeout,
                                       [this] { finishRead(std::nullopt); });
        return;
    }
    if (!read.incremental) {
        char* name = XGetAtomName(d, type);
        finishRead(Converted{name != nullptr ? name : "", std::move(bytes)});
        if (name != nullptr) {
            XFree(name);
        }
        return;
    }
    if (!bytes.empty()) {
        read.type = type;
        read.bytes += bytes;
        thread_->cancelTimer(read.timer);
        read.timer = thread_->setTimer(X11EventThread::Clock::now() + read.timeout,
                                       [this] { finishRead(std::nullopt); });
        return;
    }
    char* name = XGetAtomName(d, read.type);
    finishRead(Converted{name != nullptr ? name : "", std::move(read.bytes)});
    if (name != nullptr) {
        XFree(name);
    }
}

void X11ClipboardOwner::handle(XEvent& event) {
    Display* d = thread_->display();
    switch (event.type) {
        case SelectionRequest:
            answerRequest(event);
            return;
        case SelectionClear:
            if (event.xselectionclear.selection == atoms_->clipboard) {
                owned_.reset();
            }
            return;
        case SelectionNotify:
            if (!reads_.empty() && event.xselection.requestor == window_ &&
                event.xselection.target == reads_.front()->target) {
                if (event.xselection.property == None) {
                    finishRead(std::nullopt);
                } else {
                    readProperty();
                }
            }
            return;
        case PropertyNotify: {
            const XPropertyEvent& property = event.xproperty;
            if (property.window == window_) {
                if (property.atom == atoms_->property && property.state == PropertyNewValue &&
                    !reads_.empty() && reads_.front()->incremental) {
                    readProperty();
                }
            } else if (property.state == PropertyDelete) {
                continueTransfer(property.window, property.atom);
            }
            return;
        }
        default:
            break;
    }
    if (event.type == atoms_->fixesEventBase + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
        // This connection's own writes counted themselves when they were made.
        if (notify.selection == atoms_->clipboard && notify.owner != window_) {
            ++changes_;
        }
    }
    (void)d;
}

void X11ClipboardOwner::answerRequest(XEvent& event) {
    Display* d = thread_->display();
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = None;
    reply.xselection.time = request.time;
    // Obsolete clients name no property and expect the answer under the target's name.
    const Atom property = request.property != None ? request.property : request.target;
    const Atoms& a = *atoms_;
    if (request.selection == a.clipboard && owned_) {
        if (request.target == a.targets) {
            const long targets[] = {static_cast<long>(a.targets), static_cast<long>(a.utf8),
                                    static_cast<long>(a.string),
                                    static_cast<long>(a.textPlainUtf8)};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            reply.xselection.property = property;
        } else if (request.target == a.utf8 || request.target == a.textPlainUtf8 ||
                   request.target == a.string || request.target == a.text) {
            const Atom type = request.target == a.text ? a.utf8 : request.target;
            std::string bytes = request.target == a.string ? latin1Of(*owned_) : *owned_;
            if (bytes.size() > incrChunkSize_) {
                XSelectInput(d, request.requestor, PropertyChangeMask);
                const long size = static_cast<long>(bytes.size());
                XChangeProperty(d, request.requestor, property, a.incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                transfers_[{request.requestor, property}] =
                    std::make_unique<Transfer>(Transfer{type, std::move(bytes), 0});
            } else {
                XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
            }
            reply.xselection.property = property;
        }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

void X11ClipboardOwner::continueTransfer(unsigned long window, unsigned long property) {
    const auto found = transfers_.find({window, property});
    if (found == transfers_.end()) {
        return;
    }
    Display* d = thread_->display();
    Transfer& transfer = *found->second;
    const size_t length = std::min(incrChunkSize_, transfer.bytes.size() - transfer.offset);
    XChangeProperty(d, window, property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(transfer.bytes.data() + transfer.offset),
                    static_cast<int>(length));
    transfer.offset += length;
    if (length == 0) {
        // The empty piece ends the transfer.
        transfers_.erase(found);
        XSelectInput(d, window, NoEventMask);
    }
    XFlush(d);
}

}  // namespace orvex::x11
