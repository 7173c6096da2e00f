#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_proxy;
struct wl_registry;
struct wl_seat;

namespace orvex::wayland {

// A connection to the Wayland compositor with the first seat and the wanted globals bound, for
// the clients of wlroots' protocols. Destroyed after the objects made from it. One thread at a
// time.
class WaylandClient {
  public:
    // The compositor answered but lacks a seat or one of the globals asked for: it withholds
    // them, or from this program only.
    struct MissingGlobals : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // A global to bind, at the compositor's version up to `highestVersion`: the newest whose
    // events the caller listens to.
    struct Wanted {
        Wanted(const wl_interface* interface, uint32_t highestVersion = 1)  // NOLINT: implicit
            : interface(interface), highestVersion(highestVersion) {}
        const wl_interface* interface;
        uint32_t highestVersion;
    };

    // Connects to `display` (empty: $WAYLAND_DISPLAY); throws std::runtime_error, saying why,
    // when no compositor answers, or MissingGlobals when it lacks a seat or one of `interfaces`.
    WaylandClient(const std::string& display, const std::vector<Wanted>& interfaces);
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    // The bound global of `interface` (one of those asked for).
    template <typename Global>
    Global* global(const wl_interface& interface) const {
        return reinterpret_cast<Global*>(globals_.at(&interface));
    }

  private:
    void release();
    static void announce(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void withdraw(void* data, wl_registry* registry, uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<Wanted> wanted_;
    std::map<const wl_interface*, wl_proxy*> globals_;
};

}  // namespace orvex::wayland
