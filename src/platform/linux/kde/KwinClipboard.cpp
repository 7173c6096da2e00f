/*
 * Keeps a live picture of the Wayland selection and serves or fetches clipboard text over file
 * descriptors. connect() binds the globals and takes in the first selection on the caller's
 * thread, then starts serve(), whose thread reads the socket and runs the listeners. The listeners
 * and the public methods share the selection, the own source and the counters, all under mutex_.
 * writeString() installs a source and waits through sync() for the compositor's answer, while
 * readString() returns its own text directly or reads another owner's through a pipe with the lock
 * released.
 */
#include "platform/linux/kde/KwinClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/linux/kde/WaylandDisplay.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace orvex::kde {
namespace {

// The text types this object offers and asks for, the most precise first.
const std::vector<std::string> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                             "text/plain", "TEXT", "STRING"};
constexpr uint32_t kDataControlVersion = 2;
// How long a read waits for the selection's owner to hand its text over; a real process on the
// other end, which may hang.
constexpr int kReadBoundMs = 2000;

// write() may take only part of the text, so the loop goes on from where it stopped. An error or a
// zero return drops the rest; closing the descriptor is left to the caller.
void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace

// libwayland's listeners, which pass the clipboard as their user data; they run on its thread
// with its lock held.
struct KwinClipboardEvents {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* self = static_cast<KwinClipboard*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
            self->seat_ =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
                   self->manager_ == nullptr) {
            // Binding a version above the advertised one is a protocol error, hence the minimum:
            // an advertised 1 binds 1, an advertised 5 binds 2.
            self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                                 std::min(version, kDataControlVersion)));
        }
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}

    static void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
        static_cast<KwinClipboard*>(data)->offers_[offer].emplace_back(type);
    }
    static void dataOffer(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        static const zwlr_data_control_offer_v1_listener listener = {.offer = &offerType};
        auto* self = static_cast<KwinClipboard*>(data);
        self->offers_[offer];
        // The listener has to be attached inside this event, because the offer's type events
        // follow it on the same connection and would otherwise find no handler.
        zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
    }
    static void selection(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        auto* self = static_cast<KwinClipboard*>(data);
        // The previous selection's offer belongs to this object and is dead once a new selection
        // is announced, so it is destroyed before the pointer is overwritten.
        if (self->selection_ != nullptr) {
            zwlr_data_control_offer_v1_destroy(self->selection_);
        }
        self->selection_ = offer;
        self->selectionTypes_.clear();
        // The types gathered by offerType() move over to the selection. For an emptied clipboard
        // the offer is null, no entry is found and the type list stays empty, yet the change still
        // counts.
        if (auto known = self->offers_.find(offer); known != self->offers_.end()) {
            self->selectionTypes_ = std::move(known->second);
            self->offers_.erase(known);
        }
        ++self->changes_;
    }
    static void primarySelection(void*, zwlr_data_control_device_v1*,
                                 zwlr_data_control_offer_v1* offer) {
        // The primary selection is not the clipboard.
        if (offer != nullptr) {
            zwlr_data_control_offer_v1_destroy(offer);
        }
    }
    static void finished(void* data, zwlr_data_control_device_v1*) {
        static_cast<KwinClipboard*>(data)->device_ = nullptr;
    }

    // The descriptor belongs to this process once the event is delivered. Closing it tells the
    // pasting program that the text is complete.
    static void send(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
        writeAll(fd, static_cast<KwinClipboard*>(data)->sourceText_);
        ::close(fd);
    }
    static void cancelled(void* data, zwlr_data_control_source_v1* source) {
        auto* self = static_cast<KwinClipboard*>(data);
        // After two writes in a row, the first source is cancelled when source_ already points to
        // the second. The comparison keeps that late event from clearing the new text; the
        // cancelled proxy is destroyed either way.
        if (self->source_ == source) {
            self->source_ = nullptr;
            self->sourceText_.clear();
        }
        zwlr_data_control_source_v1_destroy(source);
    }

    static void syncDone(void* data, wl_callback* callback, uint32_t) {
        auto* self = static_cast<KwinClipboard*>(data);
        // Runs with mutex_ held, the same lock sync() waits on, so the waiter cannot miss the
        // increment.
        ++self->syncsDone_;
        wl_callback_destroy(callback);
        self->synced_.notify_all();
    }
};

std::shared_ptr<KwinClipboard> KwinClipboard::connect(const std::string& waylandDisplay,
                                                      std::string& why) {
    auto clipboard = std::shared_ptr<KwinClipboard>(new KwinClipboard());
    clipboard->display_ = connectWaylandDisplay(waylandDisplay, why);
    if (clipboard->display_ == nullptr) {
        return nullptr;
    }
    static const wl_registry_listener registryListener = {
        .global = &KwinClipboardEvents::global,
        .global_remove = &KwinClipboardEvents::globalRemove,
    };
    clipboard->registry_ = wl_display_get_registry(clipboard->display_);
    wl_registry_add_listener(clipboard->registry_, &registryListener, clipboard.get());
    // The globals are announced as events, so manager_ and seat_ can only be judged after this
    // round trip. No lock is needed in this function until the thread starts.
    wl_display_roundtrip(clipboard->display_);
    if (clipboard->manager_ == nullptr || clipboard->seat_ == nullptr) {
        why =
            "KWin offers the clipboard only to programs whose desktop entry lists "
            "zwlr_data_control_manager_v1 in X-KDE-Wayland-Interfaces";
        return nullptr;
    }
    static const zwlr_data_control_device_v1_listener deviceListener = {
        .data_offer = &KwinClipboardEvents::dataOffer,
        .selection = &KwinClipboardEvents::selection,
        .finished = &KwinClipboardEvents::finished,
        .primary_selection = &KwinClipboardEvents::primarySelection,
    };
    clipboard->device_ =
        zwlr_data_control_manager_v1_get_data_device(clipboard->manager_, clipboard->seat_);
    zwlr_data_control_device_v1_add_listener(clipboard->device_, &deviceListener, clipboard.get());
    // The current selection arrives with the device.
    wl_display_roundtrip(clipboard->display_);
    // The eventfd must exist before the thread does, since serve() polls it from its first round.
    clipboard->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread gets a raw pointer on purpose: a shared_ptr held by it would keep the object
    // alive, and the destructor that stops the thread would never run.
    clipboard->thread_ = std::thread([raw = clipboard.get()] { raw->serve(); });
    return clipboard;
}

// Also runs on a half-built object when connect() fails, which is why the thread, the descriptor
// and the pointers are tested first.
KwinClipboard::~KwinClipboard() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        const uint64_t one = 1;
        // The eventfd keeps its count until it is read, so the wake-up is not lost if serve() has
        // checked stopping_ but not yet reached poll(). The join must come before the proxies are
        // destroyed, as the listeners use them.
        [[maybe_unused]] const ssize_t wrote = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
    // Disconnecting frees no proxy: each goes by hand.
    for (const auto& [offer, types] : offers_) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
    if (selection_ != nullptr) {
        zwlr_data_control_offer_v1_destroy(selection_);
    }
    if (source_ != nullptr) {
        zwlr_data_control_source_v1_destroy(source_);
    }
    if (device_ != nullptr) {
        zwlr_data_control_device_v1_destroy(device_);
    }
    if (manager_ != nullptr) {
        zwlr_data_control_manager_v1_destroy(manager_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

// Each round announces a read, sleeps without the lock, then reads and dispatches with it. It ends
// when stopping_ is set or the connection fails.
void KwinClipboard::serve() {
    const int fd = wl_display_get_fd(display_);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            // wl_display_prepare_read() refuses while events are still queued, so those are
            // dispatched until it succeeds. From then on the round owes libwayland either a read
            // or a cancel.
            while (wl_display_prepare_read(display_) != 0) {
                wl_display_dispatch_pending(display_);
            }
            // Requests sit in a client-side buffer; without a flush before the sleep, the
            // compositor might not see them and no answer would wake the thread.
            wl_display_flush(display_);
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        std::lock_guard lock(mutex_);
        if ((fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display_) < 0) {
                // A lost connection is final: setting stopping_ and notifying releases threads
                // waiting in sync() at once instead of after their timeout.
                stopping_ = true;
                synced_.notify_all();
                return;
            }
        } else {
            // Only the eventfd woke the thread, so the announced read is withdrawn.
            wl_display_cancel_read(display_);
        }
        if ((fds[1].revents & POLLIN) != 0) {
            // Reading resets the counter to zero; left alone, it would make every later poll()
            // return immediately. One read takes several wake-ups together: three writes of 1 give
            // a count of 3.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
        }
        // wl_display_read_events() only queues what arrived. The listeners run here, under the
        // lock taken above.
        wl_display_dispatch_pending(display_);
    }
}

void KwinClipboard::sync() const {
    static const wl_callback_listener listener = {.done = &KwinClipboardEvents::syncDone};
    std::unique_lock lock(mutex_);
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, const_cast<KwinClipboard*>(this));
    // Answers come in the order of the requests, so a plain count identifies them: the third sync
    // waits until syncsDone_ reaches 3. Sending and numbering under one lock keeps the two orders
    // equal.
    const uint64_t ticket = ++syncsSent_;
    wl_display_flush(display_);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(wakeFd_, &one, sizeof one);
    // Waiting releases the lock, which serve() needs to deliver the answer. The wait also ends
    // after 2000 ms or when the connection has failed, so a return alone does not prove that the
    // answer came.
    synced_.wait_for(lock, std::chrono::milliseconds(kReadBoundMs),
                     [&] { return syncsDone_ >= ticket || stopping_; });
}

void KwinClipboard::writeString(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        // device_ is null once the compositor has sent finished; nothing can be set as the
        // selection after that.
        if (device_ == nullptr) {
            throw std::runtime_error("the compositor ended the clipboard connection");
        }
        static const zwlr_data_control_source_v1_listener listener = {
            .send = &KwinClipboardEvents::send,
            .cancelled = &KwinClipboardEvents::cancelled,
        };
        zwlr_data_control_source_v1* source =
            zwlr_data_control_manager_v1_create_data_source(manager_);
        zwlr_data_control_source_v1_add_listener(source, &listener, this);
        // The types have to be offered before the source becomes the selection, because the
        // protocol does not accept further ones afterwards.
        for (const std::string& type : kTextTypes) {
            zwlr_data_control_source_v1_offer(source, type.c_str());
        }
        // The text is stored under the lock that send() runs with, so a paste request cannot
        // arrive before it is in place. A replaced source is not destroyed here; cancelled() does
        // that.
        source_ = source;
        sourceText_ = text;
        zwlr_data_control_device_v1_set_selection(device_, source);
    }
    // The selection event for the new source comes before the sync's answer: the change count
    // has moved when this returns.
    sync();
}

std::optional<std::string> KwinClipboard::readString() const {
    int ends[2] = {-1, -1};
    {
        std::lock_guard lock(mutex_);
        // While the own source stands, its text is returned from memory, with no pipe and no help
        // from the other thread.
        if (source_ != nullptr) {
            return sourceText_;
        }
        // The outer walk is over kTextTypes, so its order decides and not the owner's: an offer of
        // STRING and text/plain yields text/plain.
        const auto type = std::find_first_of(kTextTypes.begin(), kTextTypes.end(),
                                             selectionTypes_.begin(), selectionTypes_.end());
        // pipe2() is tried last, so the earlier reasons to give up leave no descriptors open.
        if (selection_ == nullptr || type == kTextTypes.end() || ::pipe2(ends, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        // libwayland duplicates the descriptor for the request, so the local write end can be
        // closed after the flush. While it stayed open, the loop below would never see the end of
        // the text.
        zwlr_data_control_offer_v1_receive(selection_, type->c_str(), ends[1]);
        wl_display_flush(display_);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd entry{ends[0], POLLIN, 0};
        // The bound applies to each wait, not to the whole transfer, so a slow owner that keeps
        // sending is read to the end. A timeout or an error ends the loop with what has arrived so
        // far, possibly an empty string.
        if (::poll(&entry, 1, kReadBoundMs) <= 0) {
            break;
        }
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    return text;
}

int64_t KwinClipboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<std::string> KwinClipboard::availableTypes() const {
    std::lock_guard lock(mutex_);
    if (source_ != nullptr) {
        return kTextTypes;
    }
    return selectionTypes_;
}

}  // namespace orvex::kde
