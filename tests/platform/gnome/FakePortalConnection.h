#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvex::testing {

// The connection of a fake desktop portal on a private bus: it owns the portal's name, serves
// `vtable` (with `data`) as `interface` on the portal's object, and dispatches on a thread of its
// own. A test that sends from the connection itself holds lock() meanwhile.
class FakePortalConnection {
  public:
    FakePortalConnection(const std::string& address, const char* interface,
                         const sd_bus_vtable* vtable, void* data) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0 ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop", interface,
                                     vtable, data) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) < 0) {
            throw std::runtime_error("the fake portal could not start");
        }
        thread_ = std::thread([this] {
            while (!stop_) {
                {
                    std::lock_guard lock(mutex_);
                    while (sd_bus_process(bus_, nullptr) > 0) {
                    }
                }
                sd_bus_wait(bus_, 20000);
            }
        });
    }
    ~FakePortalConnection() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    FakePortalConnection(const FakePortalConnection&) = delete;
    FakePortalConnection& operator=(const FakePortalConnection&) = delete;

    sd_bus* bus() const { return bus_; }
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  private:
    sd_bus* bus_ = nullptr;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvex::testing
