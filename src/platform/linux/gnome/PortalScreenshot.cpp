/*
 * Takes screenshots through the desktop's portal and returns them as RGBA pixels. connect() opens
 * the session bus and checks only that the portal runs or can be started; permission is not known
 * until the first capture. captureMainScreen() does the real work: it subscribes to the answer,
 * sends the request, runs the bus until readResponse has filled a Response or the time is up, and
 * then decodes and deletes the file the portal wrote. captureRegion() cuts its part out of such a
 * full capture. One mutex covers the bus and the request counter, so captures take turns.
 */
#include "platform/linux/gnome/PortalScreenshot.h"

#include <glib.h>
#include <png.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/linux/gnome/PortalRequests.h"

namespace orvex::gnome {
namespace {

constexpr const char* kScreenshot = "org.freedesktop.portal.Screenshot";
using Message = BusMessage;

struct Slot {
    sd_bus_slot* value = nullptr;
    ~Slot() { sd_bus_slot_unref(value); }
};

// The portal's answer to one request.
struct Response {
    bool arrived = false;
    // Starts as a failure code, so an answer whose body cannot be read is not taken for a success.
    uint32_t code = 2;
    std::string uri;
};

// Called from sd_bus_process inside captureMainScreen, on the same thread, so Response needs no
// lock. `arrived` is set before anything is parsed: a malformed answer then ends the wait at once
// instead of running into the deadline.
int readResponse(sd_bus_message* message, void* data, sd_bus_error*) {
    auto* response = static_cast<Response*>(data);
    response->arrived = true;
    if (sd_bus_message_read(message, "u", &response->code) < 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
        return 0;
    }
    // Each entry has to be consumed to its end before its container can be left, which is why
    // values under other keys are skipped explicitly.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        if (std::string_view(key) == "uri") {
            const char* uri = nullptr;
            sd_bus_message_read(message, "v", "s", &uri);
            response->uri = uri;
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    return 0;
}

// Uses libpng's simplified reading: the first call takes in the header, the format is then set to
// RGBA, and the second call converts the pixels to it. A row stride of 0 means rows without
// padding, the layout cut() relies on. A 1920x1080 image takes 1920 * 1080 * 4 = 8294400 bytes. A
// missing file ends in the first error as well.
CapturedImage decodePNGFile(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "the portal's screenshot " + path + " is not a PNG file");
    }
    image.format = PNG_FORMAT_RGBA;
    CapturedImage decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "the portal's screenshot " + path + " could not be read");
    }
    return decoded;
}

// Reads the region as pixels of the image and trims it to the image's edges. On a 100x50 image, a
// 20x20 region at (90, 40) gives left 90, right 100, top 40 and bottom 50, so a 10x10 part. The
// far edges are clamped to no less than the near ones, so a region wholly outside gives an empty
// part, never a negative size.
CapturedImage cut(const CapturedImage& image, const Rect& region) {
    const int left = std::clamp(static_cast<int>(region.origin.x), 0, image.width);
    const int top = std::clamp(static_cast<int>(region.origin.y), 0, image.height);
    const int right =
        std::clamp(static_cast<int>(region.origin.x + region.size.width), left, image.width);
    const int bottom =
        std::clamp(static_cast<int>(region.origin.y + region.size.height), top, image.height);
    CapturedImage part{right - left, bottom - top, {}};
    for (int y = top; y < bottom; ++y) {
        // Four bytes per pixel: row 40, column 90 of a 100 pixel wide image starts at (40 * 100 +
        // 90) * 4 = 16360. The cast makes the product a size_t before it can outgrow an int.
        const auto row = image.rgba.begin() + (static_cast<size_t>(y) * image.width + left) * 4;
        part.rgba.insert(part.rgba.end(), row, row + static_cast<size_t>(part.width) * 4);
    }
    return part;
}

}  // namespace

std::shared_ptr<PortalScreenshot> PortalScreenshot::connect(std::string& why,
                                                            std::chrono::milliseconds answerBound) {
    auto capture = std::shared_ptr<PortalScreenshot>(new PortalScreenshot(answerBound));
    if (sd_bus_open_user(&capture->bus_) < 0) {
        capture->bus_ = nullptr;
        why = "no session bus answers, where the desktop's portal (" + std::string(kPortal) +
              ") would";
        return nullptr;
    }
    // The portal may run already, or the bus starts it on the first request.
    Message owner;
    // An int, not a bool, because sd-bus stores a D-Bus boolean as an int.
    int owned = 0;
    // A failed call is not an error yet: it leads on to the list of startable names, just as a
    // portal that is not running does.
    if (sd_bus_call_method(capture->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &owner.value, "s",
                           kPortal) >= 0 &&
        sd_bus_message_read(owner.value, "b", &owned) >= 0 && owned != 0) {
        return capture;
    }
    Message activatable;
    if (sd_bus_call_method(capture->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                           &activatable.value, "") >= 0 &&
        sd_bus_message_enter_container(activatable.value, 'a', "s") >= 0) {
        const char* name = nullptr;
        // Gives 0 at the end of the array. `name` points into the message and is valid only while
        // `activatable` lives.
        while (sd_bus_message_read_basic(activatable.value, 's', &name) > 0) {
            if (std::string_view(name) == kPortal) {
                return capture;
            }
        }
    }
    why = "no desktop portal (" + std::string(kPortal) + ") runs or can start on the session bus";
    return nullptr;
}

// Accepts null, which is what connect() leaves in `bus_` when the bus could not be opened.
PortalScreenshot::~PortalScreenshot() {
    sd_bus_flush_close_unref(bus_);
}

CapturedImage PortalScreenshot::captureMainScreen() {
    std::lock_guard lock(mutex_);
    const std::string token = portalRequestToken(requests_);
    const std::string requestPath = portalRequestPath(bus_, token);
    Response response;
    // Declared after `response` and so destroyed before it, on the error paths too: the match is
    // gone before the struct its callback writes to.
    Slot match;
    // The match comes before the call, since an answer sent before anyone listens would be lost.
    if (sd_bus_match_signal(bus_, &match.value, kPortal, requestPath.c_str(), kPortalRequest,
                            "Response", &readResponse, &response) < 0) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "cannot listen for the Screenshot portal's answer");
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // After the empty parent window, 2 is the number of dictionary entries, each given as key,
    // type and value. The method's own reply is not read, as the token already fixes the path of
    // the answer.
    const int called = sd_bus_call_method(bus_, kPortal, kPortalPath, kScreenshot, "Screenshot",
                                          &error, nullptr, "sa{sv}", "", 2, "handle_token", "s",
                                          token.c_str(), "interactive", "b", 0);
    // Copied into a string here because the next line frees the error's text.
    const std::string refusal = error.message != nullptr ? error.message : std::strerror(-called);
    sd_bus_error_free(&error);
    if (called < 0) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "the desktop's Screenshot portal refused: " + refusal);
    }
    const auto deadline = std::chrono::steady_clock::now() + answerBound_;
    while (!response.arrived && std::chrono::steady_clock::now() < deadline) {
        // Waits only when nothing was left to process. The wait is in microseconds, so after at
        // most 100 ms the deadline is checked again; traffic on the bus ends it sooner.
        if (sd_bus_process(bus_, nullptr) == 0) {
            sd_bus_wait(bus_, 100000);
        }
    }
    if (!response.arrived) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "the desktop's Screenshot portal did not answer");
    }
    if (response.code == 1) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied,
                                 "the screenshot was cancelled in the desktop's dialog");
    }
    // Also catches a reported success without a file address, which would leave nothing to decode.
    if (response.code != 0 || !response.uri.starts_with("file://")) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied,
                                 "the desktop's Screenshot portal denied the screenshot (allow "
                                 "Orvex to take screenshots in the system settings' privacy "
                                 "section)");
    }
    // The portal's file is this request's alone; it goes once read.
    gchar* file = g_filename_from_uri(response.uri.c_str(), nullptr, nullptr);
    const std::string path = file != nullptr ? file : "";
    g_free(file);
    CapturedImage image = decodePNGFile(path);
    // With an error code, remove does not throw, so a file that cannot be deleted does not cost
    // the caller the decoded image.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return image;
}

// Costs a full portal request however small the region is. The lock is already released when the
// cutting starts, as that touches only the returned image.
CapturedImage PortalScreenshot::captureRegion(const Rect& region) {
    return cut(captureMainScreen(), region);
}

CapturedImage PortalScreenshot::captureWindow(uint32_t) {
    throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                             "the desktop's Screenshot portal captures the whole screen only, "
                             "not one window");
}

}  // namespace orvex::gnome
