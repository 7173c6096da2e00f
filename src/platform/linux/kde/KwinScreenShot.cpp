/*
 * Captures the screen, a region or a window over D-Bus and returns tightly packed RGBA pixels. The
 * three public capture methods only prepare their own leading arguments; capture() does the rest
 * under mutex_. It hands KWin the write end of a pipe, learns the image's size and format from the
 * reply, then reads the pixels from the other end and reorders them. A refused permission is
 * remembered in refusal_ and answers later captures without another call.
 */
#include "platform/linux/kde/KwinScreenShot.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>

namespace orvex::kde {
namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
constexpr const char* kAllow =
    "KWin lets only programs whose desktop entry lists org.kde.KWin.ScreenShot2 in "
    "X-KDE-DBUS-Restricted-Interfaces capture the screen";

// QImage's pixel formats that KWin sends: 32 bits a pixel, in memory either blue, green, red,
// alpha (the ARGB32 family on little-endian machines) or red, green, blue, alpha (RGBA8888).
bool isBgra(uint32_t format) {
    return format == 4 || format == 5 || format == 6;
}
bool isRgba(uint32_t format) {
    return format == 16 || format == 17 || format == 18;
}

// Releases the message on every way out of capture(), including the throws. sd-bus accepts null
// here, so a message that was never made needs no test.
struct Message {
    sd_bus_message* value = nullptr;
    ~Message() { sd_bus_message_unref(value); }
};

// Closes its descriptor when the scope ends; -1 means there is none to close.
struct Fd {
    int value = -1;
    ~Fd() {
        if (value >= 0) {
            ::close(value);
        }
    }
};

// The unsigned numbers of KWin's results ("width", "height", "stride", "format").
std::map<std::string, uint32_t> numbersOf(sd_bus_message* reply) {
    // The result stays empty if the reply does not start with a dictionary, and entries that are
    // missing or not unsigned 32-bit are absent from it, so callers need a default for each name.
    std::map<std::string, uint32_t> numbers;
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) {
        return numbers;
    }
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        char type = 0;
        if (sd_bus_message_read_basic(reply, 's', &key) < 0 ||
            sd_bus_message_peek_type(reply, &type, &contents) < 0) {
            break;
        }
        uint32_t number = 0;
        // The variant's signature is checked before reading. Other values are skipped instead,
        // because the entry must be consumed completely before its container can be left.
        if (contents != nullptr && std::strcmp(contents, "u") == 0 &&
            sd_bus_message_read(reply, "v", "u", &number) >= 0) {
            // key points into the message; the map makes its own copy, so the result outlives the
            // reply.
            numbers[key] = number;
        } else {
            sd_bus_message_skip(reply, "v");
        }
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_exit_container(reply);
    return numbers;
}

}  // namespace

std::shared_ptr<KwinScreenShot> KwinScreenShot::connect(WindowHandles handles, std::string& why) {
    auto capture = std::shared_ptr<KwinScreenShot>(new KwinScreenShot(std::move(handles)));
    if (sd_bus_open_user(&capture->bus_) < 0) {
        // A null bus_ makes the destructor's release a no-op.
        capture->bus_ = nullptr;
        why = "the session bus does not answer";
        return nullptr;
    }
    uint32_t version = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Reading a property shows only that the service is there. Whether this program may capture is
    // learned from the first capture.
    const bool answers = sd_bus_get_property_trivial(capture->bus_, kService, kPath, kInterface,
                                                     "Version", &error, 'u', &version) >= 0;
    sd_bus_error_free(&error);
    if (!answers) {
        why = "KWin's screenshot service (org.kde.KWin.ScreenShot2) does not answer";
        return nullptr;
    }
    return capture;
}

KwinScreenShot::~KwinScreenShot() {
    sd_bus_flush_close_unref(bus_);
}

std::optional<std::string> KwinScreenShot::refusal() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

bool KwinScreenShot::isPermitted() const {
    // True until a capture has been refused; KWin itself is not asked.
    return !refusal();
}

// `append` writes the arguments that come before the options and returns a negative number on
// failure, as sd-bus calls do.
CapturedImage KwinScreenShot::capture(const char* method,
                                      const std::function<int(sd_bus_message*)>& append) {
    std::lock_guard lock(mutex_);
    // A remembered refusal throws before a pipe or a message is made.
    if (refusal_) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied, *refusal_);
    }
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed, "cannot make a pipe");
    }
    Fd readEnd{ends[0]};
    Fd writeEnd{ends[1]};
    Message call;
    Message reply;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The arguments must go in this order: the method's own, an empty options dictionary, then the
    // pipe, so CaptureArea gets the signature iiuua{sv}h. The chain stops at the first step that
    // fails.
    const bool sent = sd_bus_message_new_method_call(bus_, &call.value, kService, kPath, kInterface,
                                                     method) >= 0 &&
                      append(call.value) >= 0 &&
                      sd_bus_message_append(call.value, "a{sv}", 0) >= 0 &&
                      sd_bus_message_append(call.value, "h", writeEnd.value) >= 0 &&
                      sd_bus_call(bus_, call.value, 0, &error, &reply.value) >= 0;
    if (!sent) {
        // Name and message are copied because freeing the error releases them. If building the
        // message failed before the call, the error is still empty and the text becomes "no
        // answer".
        const std::string name = error.name != nullptr ? error.name : "";
        const std::string message = error.message != nullptr ? error.message : "no answer";
        sd_bus_error_free(&error);
        // Only the end of the error name is compared, so the prefix before it does not matter.
        if (name.ends_with("NoAuthorized")) {
            refusal_ = kAllow;
            throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied, kAllow);
        }
        if (name.ends_with("InvalidWindow")) {
            throw ScreenCaptureError(ScreenCaptureError::Kind::windowNotFound, message);
        }
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "KWin did not capture the screen: " + message);
    }
    ::close(writeEnd.value);
    // Marks the descriptor as gone. Otherwise ~Fd would close the same number again, which may by
    // then belong to another open file.
    writeEnd.value = -1;
    const auto numbers = numbersOf(reply.value);
    const uint32_t width = numbers.contains("width") ? numbers.at("width") : 0;
    const uint32_t height = numbers.contains("height") ? numbers.at("height") : 0;
    const uint32_t stride = numbers.contains("stride") ? numbers.at("stride") : width * 4;
    // A reply without a format yields 0, which neither check accepts, so it ends in the error
    // below. A missing stride is taken as rows without padding.
    const uint32_t format = numbers.contains("format") ? numbers.at("format") : 0;
    if (!isBgra(format) && !isRgba(format)) {
        throw ScreenCaptureError(
            ScreenCaptureError::Kind::failed,
            "KWin sent pixels in a format Orvex does not read (" + std::to_string(format) + ")");
    }
    // Widening before the multiplication avoids 32-bit overflow. A stride of 7680 and a height of
    // 1080 make 8294400 bytes.
    std::vector<uint8_t> raw(static_cast<size_t>(stride) * height);
    size_t filled = 0;
    while (filled < raw.size()) {
        // A pipe delivers the image in pieces, so each read continues behind the last one and asks
        // only for what is left.
        const ssize_t got = ::read(readEnd.value, raw.data() + filled, raw.size() - filled);
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    if (filled < raw.size()) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::failed,
                                 "KWin sent fewer pixels than it announced");
    }
    CapturedImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows start at multiples of stride, output rows at multiples of width * 4. With
        // width 3 and stride 16, row 1 is read from byte 16 and written at byte 12, which drops
        // the padding.
        const uint8_t* row = raw.data() + static_cast<size_t>(y) * stride;
        uint8_t* out = image.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* in = row + x * 4;
            // Red and blue swap places for the blue-first formats: bytes 10, 20, 30 come out as
            // 30, 20, 10. Green is second in both orders.
            out[x * 4 + 0] = isBgra(format) ? in[2] : in[0];
            out[x * 4 + 1] = in[1];
            out[x * 4 + 2] = isBgra(format) ? in[0] : in[2];
            // Formats without alpha (RGB32, RGBX8888) leave the fourth byte unset.
            out[x * 4 + 3] = format == 4 || format == 16 ? 0xFF : in[3];
        }
    }
    return image;
}

CapturedImage KwinScreenShot::captureMainScreen() {
    // This method takes no leading arguments; returning 0 passes the check for a negative result.
    return capture("CaptureActiveScreen", [](sd_bus_message*) { return 0; });
}

CapturedImage KwinScreenShot::captureRegion(const Rect& region) {
    // The origin is rounded down and the size up: origin (-0.5, 10.7) becomes (-1, 10) and size
    // 99.2 by 0 becomes 100 by 1. The minimum of 1 also keeps a negative size from reaching the
    // unsigned cast.
    const auto x = static_cast<int32_t>(std::floor(region.origin.x));
    const auto y = static_cast<int32_t>(std::floor(region.origin.y));
    const auto width = static_cast<uint32_t>(std::max(1.0, std::ceil(region.size.width)));
    const auto height = static_cast<uint32_t>(std::max(1.0, std::ceil(region.size.height)));
    return capture("CaptureArea", [&](sd_bus_message* call) {
        // sd-bus reads these as untyped variadic arguments, so the variables' 32-bit types must
        // match "iiuu" exactly.
        return sd_bus_message_append(call, "iiuu", x, y, width, height);
    });
}

CapturedImage KwinScreenShot::captureWindow(uint32_t windowId) {
    // An unset lookup function is treated like an unknown window, so both end in windowNotFound
    // before KWin is called.
    const auto handle = handles_ ? handles_(windowId) : std::nullopt;
    if (!handle) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::windowNotFound,
                                 "no window has the id " + std::to_string(windowId));
    }
    // The lambda refers to the local handle, which works because capture() calls it before
    // returning.
    return capture("CaptureWindow", [&](sd_bus_message* call) {
        return sd_bus_message_append(call, "s", handle->c_str());
    });
}

}  // namespace orvex::kde
