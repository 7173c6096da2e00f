#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

// A stand-in for a D-Bus service on a private bus: it owns `name` and answers every method call
// made to it, on any object, with an empty reply (or the one `reply` writes), or with the error
// `refusal` when one is set. It records each call as "path interface.member" followed by its
// text arguments, so that a test reads back what a client asked. With `allArguments` every
// argument is written out: texts quoted, numbers and truth values as they are, arrays in [],
// dictionary entries as key=value, variants as their value; byte arrays as quoted text.
class RecordingBusService {
  public:
    RecordingBusService(const std::string& address, const std::string& name,
                        bool allArguments = false)
        : allArguments_(allArguments) {
        check(sd_bus_new(&bus_), "sd_bus_new");
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        check(sd_bus_start(bus_), "sd_bus_start");
        check(sd_bus_add_filter(bus_, nullptr, &RecordingBusService::filter, this), "filter");
        check(sd_bus_request_name(bus_, name.c_str(), 0), "request name");
        thread_ = std::thread([this] { serve(); });
    }
    ~RecordingBusService() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Every later call fails with this D-Bus error name and message.
    void refuse(std::string name, std::string message) {
        std::lock_guard lock(mutex_);
        refusalName_ = std::move(name);
        refusalMessage_ = std::move(message);
    }

  private:
    static void check(int result, const char* what) {
        if (result < 0) {
            throw std::runtime_error(std::string("recording bus service: ") + what + " failed");
        }
    }

    static int filter(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* self = static_cast<RecordingBusService*>(userdata);
        uint8_t type = 0;
        sd_bus_message_get_type(message, &type);
        if (type != SD_BUS_MESSAGE_METHOD_CALL ||
            sd_bus_message_get_interface(message) == nullptr) {
            return 0;
        }
        // The bus's own interfaces are left to sd-bus, except property writes when a test reads
        // every argument.
        const std::string interface = sd_bus_message_get_interface(message);
        if (interface.starts_with("org.freedesktop.DBus") &&
            !(self->allArguments_ && interface == "org.freedesktop.DBus.Properties")) {
            return 0;
        }
        std::string call = std::string(sd_bus_message_get_path(message)) + " " +
                           sd_bus_message_get_interface(message) + "." +
                           sd_bus_message_get_member(message);
        if (self->allArguments_) {
            call += render(message);
        }
        // The text arguments, skipping the others.
        while (!self->allArguments_ && sd_bus_message_at_end(message, 0) == 0) {
            char kind = 0;
            const char* contents = nullptr;
            sd_bus_message_peek_type(message, &kind, &contents);
            if (kind == 's') {
                const char* text = nullptr;
                sd_bus_message_read_basic(message, 's', &text);
                call += std::string(" \"") + text + "\"";
            } else {
                sd_bus_message_skip(message, nullptr);
            }
        }
        self->calls_.push_back(call);
        if (!self->refusalName_.empty()) {
            return sd_bus_reply_method_errorf(message, self->refusalName_.c_str(), "%s",
                                              self->refusalMessage_.c_str());
        }
        if (std::string(sd_bus_message_get_member(message)) == "Notify") {
            return sd_bus_reply_method_return(message, "u", 7u) >= 0 ? 1 : -1;
        }
        return sd_bus_reply_method_return(message, "") >= 0 ? 1 : -1;
    }

    // The rest of the current container, each value after a blank.
    static std::string render(sd_bus_message* message) {
        std::string out;
        while (sd_bus_message_at_end(message, 0) == 0) {
            char kind = 0;
            const char* contents = nullptr;
            sd_bus_message_peek_type(message, &kind, &contents);
            out += " ";
            if (kind == 'a' && std::string(contents) == "y") {
                const void* bytes = nullptr;
                size_t size = 0;
                sd_bus_message_read_array(message, 'y', &bytes, &size);
                out += "\"" + std::string(static_cast<const char*>(bytes), size) + "\"";
            } else if (kind == 'a' || kind == 'v' || kind == 'e' || kind == 'r') {
                sd_bus_message_enter_container(message, kind, contents);
                std::string inner = render(message);
                sd_bus_message_exit_container(message);
                inner = inner.empty() ? inner : inner.substr(1);
                if (kind == 'e') {
                    const size_t blank = inner.find(' ');
                    out += inner.substr(0, blank) + "=" + inner.substr(blank + 1);
                } else {
                    out += kind == 'a' ? "[" + inner + "]" : inner;
                }
            } else if (kind == 's' || kind == 'o' || kind == 'g') {
                const char* text = nullptr;
                sd_bus_message_read_basic(message, kind, &text);
                out += std::string("\"") + text + "\"";
            } else if (kind == 'b') {
                int value = 0;
                sd_bus_message_read_basic(message, 'b', &value);
                out += value ? "true" : "false";
            } else if (kind == 'u' || kind == 'i') {
                int32_t value = 0;
                sd_bus_message_read_basic(message, kind, &value);
                out += kind == 'u' ? std::to_string(uint32_t(value)) : std::to_string(value);
            } else {
                sd_bus_message_skip(message, nullptr);
                out += "?";
            }
        }
        return out;
    }

    void serve() {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
            }
            sd_bus_wait(bus_, 5000);
        }
    }

    sd_bus* bus_ = nullptr;
    bool allArguments_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::string refusalName_;
    std::string refusalMessage_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvex::testing
