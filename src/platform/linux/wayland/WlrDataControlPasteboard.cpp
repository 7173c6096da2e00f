/*
 * Reads and sets the clipboard's text through a connection that belongs to one thread. connect
 * makes the Session, lets the first selection arrive and then starts run, which alternates between
 * the compositor's events and tasks from other threads. readString and writeString hand their
 * protocol work to that thread through onThread and wait for it. The listeners keep the Session's
 * offers and sources, and copy the current types into types_, which availableTypes reads under its
 * own mutex.
 */
#include "platform/linux/wayland/WlrDataControlPasteboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <map>

#include "platform/linux/wayland/WaylandClient.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace orvex::wayland {
namespace {

// The text types, the best first: what Wayland programs offer and what X programs offer through
// XWayland.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "STRING", "TEXT"};
// A program that holds the selection and does not hand it over within this is given up on.
constexpr int kTransferBoundMs = 2000;
// The newest version whose events the session listens to (2 adds the primary selection's).
constexpr uint32_t kDataControlVersion = 2;

// A pipe may take less than it is given, so this goes on from where the last write stopped.
void writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count <= 0) {
            return;  // the reader went away
        }
        written += static_cast<size_t>(count);
    }
}

}  // namespace

struct WlrDataControlPasteboard::Session {
    explicit Session(const std::string& display)
        : client(display, {{&zwlr_data_control_manager_v1_interface, kDataControlVersion}}) {}
    // The connection must still be open here; client closes it after this body. Offers and sources
    // that were destroyed earlier have been erased from the maps, so none is destroyed twice.
    ~Session() {
        for (auto& [source, text] : sources) {
            zwlr_data_control_source_v1_destroy(source);
        }
        for (auto& [offer, types] : offers) {
            zwlr_data_control_offer_v1_destroy(offer);
        }
        zwlr_data_control_device_v1_destroy(device);
    }

    WaylandClient client;
    wl_display* display = client.display();
    zwlr_data_control_manager_v1* manager =
        client.global<zwlr_data_control_manager_v1>(zwlr_data_control_manager_v1_interface);
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(manager, client.seat());
    // Set before the first event is dispatched, as the selection callback writes through it. The
    // pasteboard outlives the Session it owns.
    WlrDataControlPasteboard* owner = nullptr;
    // The types of each offer introduced, until it is replaced.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> offers;
    // Null for an empty clipboard, otherwise a key of offers.
    zwlr_data_control_offer_v1* selection = nullptr;
    bool selectionSeen = false;
    // The texts of the sources this process set, until they are replaced.
    std::map<zwlr_data_control_source_v1*, std::string> sources;
};

// The protocol's callbacks, all on the connection's thread.
struct SessionListeners {
    using Session = WlrDataControlPasteboard::Session;

    static void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
        static_cast<Session*>(data)->offers[offer].push_back(type);
    }
    static void dataOffer(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        static const zwlr_data_control_offer_v1_listener listener = {&offerType};
        // Makes an entry even for an offer that names no type, so that the destructor finds it.
        static_cast<Session*>(data)->offers[offer];
        zwlr_data_control_offer_v1_add_listener(offer, &listener, data);
    }
    // The offer and its types have come by now; this event says that it is the clipboard. Null
    // means that the clipboard is empty.
    static void selection(void* data, zwlr_data_control_device_v1*,
                          zwlr_data_control_offer_v1* offer) {
        auto* session = static_cast<Session*>(data);
        if (session->selection != nullptr && session->selection != offer) {
            zwlr_data_control_offer_v1_destroy(session->selection);
            session->offers.erase(session->selection);
        }
        session->selection = offer;
        {
            std::lock_guard lock(session->owner->typesMutex_);
            session->owner->types_ =
                offer != nullptr ? session->offers[offer] : std::vector<std::string>();
        }
        // The selection as it was when the device was made is no change.
        if (session->selectionSeen) {
            ++session->owner->changeCount_;
        }
        session->selectionSeen = true;
    }
    static void primarySelection(void* data, zwlr_data_control_device_v1*,
                                 zwlr_data_control_offer_v1* offer) {
        // The primary selection is not the clipboard: its offer goes at once.
        if (offer != nullptr) {
            static_cast<Session*>(data)->offers.erase(offer);
            zwlr_data_control_offer_v1_destroy(offer);
        }
    }
    static void finished(void*, zwlr_data_control_device_v1*) {}

    static void send(void* data, zwlr_data_control_source_v1* source, const char*, int32_t fd) {
        auto* session = static_cast<Session*>(data);
        // The requested type is ignored: the same bytes answer for each text type offered. Closing
        // the descriptor afterwards tells the reader that the text is complete.
        writeAll(fd, session->sources[source]);
        ::close(fd);
    }
    // Another selection has replaced this source, so its text is no longer needed. Until this
    // event comes, the old text stays beside the new one.
    static void cancelled(void* data, zwlr_data_control_source_v1* source) {
        static_cast<Session*>(data)->sources.erase(source);
        zwlr_data_control_source_v1_destroy(source);
    }
};

std::shared_ptr<WlrDataControlPasteboard> WlrDataControlPasteboard::connect(
    const std::string& display, std::string& why, const std::string& whenWithheld) {
    auto pasteboard = std::shared_ptr<WlrDataControlPasteboard>(new WlrDataControlPasteboard());
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(display);
    } catch (const WaylandClient::MissingGlobals& error) {
        why = whenWithheld.empty() ? error.what() : whenWithheld;
        return nullptr;
    } catch (const std::runtime_error& error) {
        why = error.what();
        return nullptr;
    }
    session->owner = pasteboard.get();
    static const zwlr_data_control_device_v1_listener deviceListener = {
        &SessionListeners::dataOffer, &SessionListeners::selection, &SessionListeners::finished,
        &SessionListeners::primarySelection};
    zwlr_data_control_device_v1_add_listener(session->device, &deviceListener, session.get());
    // Brings in the selection as it stands, so types_ is filled before the caller gets the object.
    // No other thread exists yet, so dispatching here is in order.
    if (wl_display_roundtrip(session->display) < 0) {
        why = "the Wayland compositor went away";
        return nullptr;
    }
    // The thread reads session_ from its first line, so this comes before the start.
    pasteboard->session_ = std::move(session);
    pasteboard->thread_ = std::thread([raw = pasteboard.get()] { raw->run(); });
    return pasteboard;
}

WlrDataControlPasteboard::WlrDataControlPasteboard() : wake_(::eventfd(0, EFD_CLOEXEC)) {}

WlrDataControlPasteboard::~WlrDataControlPasteboard() {
    running_ = false;
    const uint64_t one = 1;
    // The thread may be sleeping in a poll without a timeout; this wakes it to see that running_
    // is false.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    // There is no thread when connect gave up after the roundtrip failed.
    if (thread_.joinable()) {
        thread_.join();
    }
    // After the join, because the thread uses the Session until it ends.
    session_.reset();
    ::close(wake_);
}

void WlrDataControlPasteboard::run() {
    wl_display* display = session_->display;
    while (running_) {
        // prepare_read refuses while events are queued, so they are dispatched first. Once it
        // succeeds, each path below must either read or cancel, or a later read on the connection
        // would wait for this one.
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        // Requests queued by callbacks and tasks must leave before the sleep, or the answer that
        // would end it might not come.
        wl_display_flush(display);
        pollfd fds[] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_, POLLIN, 0}};
        // An interrupted poll lands here too; the loop starts over.
        if (::poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0 || (fds[0].revents & (POLLERR | POLLHUP))) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            uint64_t count = 0;
            // Resets the counter, or poll would return at once from then on. One read covers
            // several posts: three of them leave a count of 3. Reading before the queue is taken
            // means a task posted in between is either taken now or wakes the next poll.
            [[maybe_unused]] const ssize_t ignored = ::read(wake_, &count, sizeof count);
        }
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(tasksMutex_);
            // The queue is emptied under the lock but run outside it, so other threads can post
            // meanwhile.
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) {
            // No read is prepared at this point, which is what lets writeString's task make a
            // roundtrip on this thread.
            task();
        }
    }
    // Cleared before the lock is taken: onThread checks running_ under the same lock, so a task is
    // either queued in time to be dropped below or refused.
    running_ = false;
    // Tasks posted after the end are dropped, and their callers told.
    std::lock_guard lock(tasksMutex_);
    tasks_.clear();
}

// Runs the task on the connection's thread and waits for it; false means that the thread has
// ended. Calling it from that thread would wait for itself.
bool WlrDataControlPasteboard::onThread(const std::function<void()>& task) const {
    // Shared because std::function needs a closure that can be copied, and a promise cannot be.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard lock(tasksMutex_);
        if (!running_) {
            return false;
        }
        tasks_.push_back([task, done] {
            task();
            done->set_value();
        });
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    // The thread ends only with the object, or when the compositor left: then the task is dropped.
    while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // Dropping the task does not wake the future, as the promise is also held here, so
        // running_ is looked at every 100 ms.
        if (!running_) {
            return false;
        }
    }
    return true;
}

// Nothing when the clipboard is empty, holds no text type or no pipe can be made; an exception
// when the connection is gone.
std::optional<std::string> WlrDataControlPasteboard::readString() const {
    int readEnd = -1;
    const bool ran = onThread([this, &readEnd] {
        Session& session = *session_;
        if (session.selection == nullptr) {
            return;
        }
        const std::vector<std::string>& types = session.offers[session.selection];
        // The order of kTextTypes decides, not the offer's: for an offer of STRING and text/plain
        // this asks for text/plain.
        for (const char* type : kTextTypes) {
            if (std::find(types.begin(), types.end(), type) == types.end()) {
                continue;
            }
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                return;
            }
            // The holder of the selection gets the write end. Our copy is closed at once, or the
            // reading below would not see the end of the text.
            zwlr_data_control_offer_v1_receive(session.selection, type, ends[1]);
            ::close(ends[1]);
            wl_display_flush(session.display);
            readEnd = ends[0];
            return;
        }
    });
    if (!ran) {
        throw PasteboardError("the Wayland compositor went away");
    }
    if (readEnd < 0) {
        return std::nullopt;
    }
    // Read on the caller's thread, not in the task: when this process holds the selection itself,
    // the connection's thread must be free to answer in send.
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd fd{readEnd, POLLIN, 0};
        // The bound applies to each wait, not to the whole transfer: a chunk every 1500 ms keeps
        // it going. A timeout ends the loop with the text received so far.
        if (::poll(&fd, 1, kTransferBoundMs) <= 0) {
            break;
        }
        const ssize_t count = ::read(readEnd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(readEnd);
    return text;
}

void WlrDataControlPasteboard::writeString(const std::string& text) {
    const bool ran = onThread([this, &text] {
        Session& session = *session_;
        static const zwlr_data_control_source_v1_listener listener = {&SessionListeners::send,
                                                                      &SessionListeners::cancelled};
        zwlr_data_control_source_v1* source =
            zwlr_data_control_manager_v1_create_data_source(session.manager);
        zwlr_data_control_source_v1_add_listener(source, &listener, &session);
        for (const char* type : kTextTypes) {
            // All types have to be offered before set_selection; the protocol forbids adding one
            // afterwards.
            zwlr_data_control_source_v1_offer(source, type);
        }
        // Stored before the roundtrip below, which may already dispatch a send for this source.
        session.sources[source] = text;
        zwlr_data_control_device_v1_set_selection(session.device, source);
        // Once the compositor has answered, the selection event for it has come: a read that
        // follows reads this text.
        wl_display_roundtrip(session.display);
    });
    if (!ran) {
        throw PasteboardError("the Wayland compositor went away");
    }
}

std::vector<std::string> WlrDataControlPasteboard::availableTypes() const {
    // Answers from the copy made at the last selection event, without a trip to the connection's
    // thread.
    std::lock_guard lock(typesMutex_);
    return types_;
}

}  // namespace orvex::wayland
