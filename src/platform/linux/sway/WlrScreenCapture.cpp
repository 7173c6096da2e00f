/*
 * Captures pixels by asking the compositor to copy an output into shared memory, then converting
 * the result to tightly packed RGBA. Each capture opens a Wayland connection, and its callbacks
 * fill a Frame while a loop with a deadline waits for success or failure. Region captures cut the
 * request to the output and paste the result into a black image, and window captures look up the
 * window's frame in sway's tree and go through the region path.
 */
#include "platform/linux/sway/WlrScreenCapture.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/wayland/WaylandClient.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace orvex::sway {

using wayland::WaylandClient;

namespace {

constexpr int kCaptureBoundMs = 4000;
// The largest frame taken (16384 x 16384 pixels), so that a broken compositor cannot make this
// process map gigabytes.
constexpr uint64_t kMaxFrameBytes = 1ull << 30;

ScreenCaptureError failed(const std::string& why) {
    return ScreenCaptureError(ScreenCaptureError::Kind::failed, why);
}

// One frame's copy: the buffer the compositor fills, and how the copy went.
struct Frame {
    // Borrowed from the client's connection; the frame owns only the mapping and the buffer.
    wl_shm* shm = nullptr;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes from one row to the next, which may be more than width * 4 when rows are padded.
    uint32_t stride = 0;
    // MAP_FAILED marks that nothing is mapped, which is what the destructor tests.
    void* pixels = MAP_FAILED;
    size_t size = 0;
    wl_buffer* buffer = nullptr;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
    std::string problem;

    // Runs after any outcome, including a copy that failed before the mapping or the buffer was
    // made.
    ~Frame() {
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
        if (pixels != MAP_FAILED) {
            ::munmap(pixels, size);
        }
    }

    // Makes the shared memory for the offered size and asks for the copy into it. Problems are
    // only recorded, because this runs as a callback from libwayland's C code, which an exception
    // must not cross; captureOutput() throws once its loop has ended.
    static void onBuffer(void* data, zwlr_screencopy_frame_v1* handle, uint32_t format,
                         uint32_t width, uint32_t height, uint32_t stride) {
        auto* frame = static_cast<Frame*>(data);
        // Widened to 64 bits, since the product of two 32-bit values could wrap and pass the size
        // check.
        const uint64_t size = uint64_t{stride} * height;
        // image() reads four bytes per pixel, so a row 1920 pixels wide needs a stride of at least
        // 7680. The upper limit also keeps the size within the int32_t that the pool request
        // takes.
        if (width == 0 || height == 0 || stride < width * 4 || size > kMaxFrameBytes) {
            frame->failed = true;
            frame->problem = "the compositor offered a frame of no usable size";
            return;
        }
        const int fd = ::memfd_create("orvex-capture", MFD_CLOEXEC);
        // A new memfd has no length, and touching mapped pages beyond a file's end raises SIGBUS,
        // so it is sized before it is mapped.
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            frame->failed = true;
            frame->problem = "no memory for the frame";
            return;
        }
        // MAP_SHARED lets this process see what the compositor writes through the same descriptor.
        frame->pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (frame->pixels == MAP_FAILED) {
            ::close(fd);
            frame->failed = true;
            frame->problem = "no memory for the frame";
            return;
        }
        frame->size = size;
        frame->format = format;
        frame->width = width;
        frame->height = height;
        frame->stride = stride;
        wl_shm_pool* pool = wl_shm_create_pool(frame->shm, fd, static_cast<int32_t>(size));
        frame->buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width),
                                                  static_cast<int32_t>(height),
                                                  static_cast<int32_t>(stride), format);
        // The buffer keeps the pool's memory in use, so the pool can go at once. The descriptor
        // can be closed too: libwayland duplicated it for the request, and the mapping does not
        // depend on it.
        wl_shm_pool_destroy(pool);
        ::close(fd);
        zwlr_screencopy_frame_v1_copy(handle, frame->buffer);
    }
    static void onFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
        // Only noted here; image() turns the rows over when it reads them.
        static_cast<Frame*>(data)->yInverted =
            (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    static void onReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
        static_cast<Frame*>(data)->ready = true;
    }
    static void onFailed(void* data, zwlr_screencopy_frame_v1*) {
        auto* frame = static_cast<Frame*>(data);
        frame->failed = true;
        frame->problem = "the compositor could not copy the screen";
    }

    // The pixels as rows of red, green, blue and alpha.
    CapturedImage image() const {
        CapturedImage image;
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.rgba.resize(size_t{width} * height * 4);
        // 32-bit formats in little-endian words: XRGB/ARGB keep blue first in memory,
        // XBGR/ABGR red first; the X ones carry no alpha.
        const bool redFirst = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
        // The fourth byte of an X format has no defined value, so alpha is set to 255 instead of
        // being copied.
        const bool opaque = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_XBGR8888;
        for (uint32_t y = 0; y < height; ++y) {
            // An inverted frame is read from its last row up: with a height of 3, output row 0
            // comes from row 2. The source advances by the stride, the output by width * 4, which
            // drops any padding.
            const auto* row = static_cast<const uint8_t*>(pixels) +
                              size_t{yInverted ? height - 1 - y : y} * stride;
            uint8_t* out = image.rgba.data() + size_t{y} * width * 4;
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* in = row + size_t{x} * 4;
                out[x * 4 + 0] = redFirst ? in[0] : in[2];
                out[x * 4 + 1] = in[1];
                out[x * 4 + 2] = redFirst ? in[2] : in[0];
                out[x * 4 + 3] = opaque ? 255 : in[3];
            }
        }
        return image;
    }
};

}  // namespace

// The globals a capture binds.
std::vector<WaylandClient::Wanted> captureGlobals() {
    return {&zwlr_screencopy_manager_v1_interface, &wl_shm_interface, &wl_output_interface};
}

std::shared_ptr<WlrScreenCapture> WlrScreenCapture::connect(const std::string& display,
                                                            const std::string& swaySocket,
                                                            std::string& why) {
    try {
        // The probe connects and asks for the needed globals only to learn whether they are there,
        // and is closed at the end of this block. Captures make connections of their own.
        const WaylandClient probe(display, captureGlobals());
    } catch (const std::runtime_error& error) {
        why = error.what();
        return nullptr;
    }
    return std::make_shared<WlrScreenCapture>(display, swaySocket);
}

WlrScreenCapture::WlrScreenCapture(std::string display, const std::string& swaySocket)
    : display_(std::move(display)), requests_(swaySocket) {}

Rect WlrScreenCapture::outputFrame() {
    try {
        const auto screens = parseSwayOutputs(requests_.request(SwayMessageType::getOutputs));
        if (!screens.empty()) {
            return screens.front().frame;
        }
    } catch (const SwayIpcError& error) {
        throw failed(std::string("sway does not answer: ") + error.what());
    }
    // Thrown rather than returning an empty rectangle, which captureRegion() would take for a
    // region wholly off the screen and answer with a black image.
    throw failed("sway has no active output");
}

CapturedImage WlrScreenCapture::captureOutput(const std::optional<Rect>& region) {
    // Captures through this object take turns, so a call may first wait for another one to finish.
    std::lock_guard lock(mutex_);
    // Declared before the frame so that it is destroyed after it: the frame's buffer must be
    // released while its connection still exists.
    std::optional<WaylandClient> client;
    try {
        client.emplace(display_,
                       std::vector<WaylandClient::Wanted>{&zwlr_screencopy_manager_v1_interface,
                                                          &wl_shm_interface, &wl_output_interface});
    } catch (const std::runtime_error& error) {
        throw failed(error.what());
    }
    auto* manager =
        client->global<zwlr_screencopy_manager_v1>(zwlr_screencopy_manager_v1_interface);
    auto* output = client->global<wl_output>(wl_output_interface);
    Frame frame;
    frame.shm = client->global<wl_shm>(wl_shm_interface);
    // The 0 in both requests leaves the cursor out of the picture. The region is given in the
    // output's own coordinates, rounded to whole units.
    zwlr_screencopy_frame_v1* handle =
        region ? zwlr_screencopy_manager_v1_capture_output_region(
                     manager, 0, output, static_cast<int32_t>(std::lround(region->minX())),
                     static_cast<int32_t>(std::lround(region->minY())),
                     static_cast<int32_t>(std::lround(region->size.width)),
                     static_cast<int32_t>(std::lround(region->size.height)))
               : zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    // Static because libwayland keeps the pointer instead of copying the table. The handlers must
    // stand in the order of the protocol's events.
    static const zwlr_screencopy_frame_v1_listener listener = {&Frame::onBuffer, &Frame::onFlags,
                                                               &Frame::onReady, &Frame::onFailed};
    zwlr_screencopy_frame_v1_add_listener(handle, &listener, &frame);
    wl_display* display = client->display();
    // One deadline for the whole copy: if the first events take 1500 ms, the next poll waits at
    // most 2500 ms.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCaptureBoundMs);
    while (!frame.ready && !frame.failed) {
        // Flushed on every turn because onBuffer() queues the copy request during dispatch;
        // unsent, it would leave poll() waiting for an answer to a request the compositor never
        // got.
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        // The poll comes first because wl_display_dispatch() blocks without a time limit when
        // there is nothing to read. A timeout, a poll error and a broken connection all end in the
        // same message.
        if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0 ||
            wl_display_dispatch(display) < 0) {
            frame.failed = true;
            frame.problem = "the compositor did not copy the screen in time";
        }
    }
    // Nothing owns the handle, so it is destroyed before the throw below can leave the method.
    zwlr_screencopy_frame_v1_destroy(handle);
    if (frame.failed) {
        throw failed(frame.problem);
    }
    // The pixels are copied out here, before the frame's destructor unmaps them.
    return frame.image();
}

CapturedImage WlrScreenCapture::captureMainScreen() {
    return captureOutput(std::nullopt);
}

CapturedImage WlrScreenCapture::captureRegion(const Rect& region) {
    const Rect output = outputFrame();
    CapturedImage image;
    // The image has the size of the region asked for, even where that reaches past the output.
    image.width = static_cast<int>(std::lround(region.size.width));
    image.height = static_cast<int>(std::lround(region.size.height));
    if (image.width <= 0 || image.height <= 0) {
        throw failed("the region to capture is empty");
    }
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    // Starting at 3 and stepping by 4 touches only the alpha bytes, which makes the zeroed image
    // opaque black.
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
    // The overlap of region and output. For an output of 1920 x 1080 at (0, 0) and a region of 300
    // x 200 at (-100, 50), it runs from 0 to 200 across and from 50 to 250 down.
    const double left = std::max(region.minX(), output.minX());
    const double top = std::max(region.minY(), output.minY());
    const double right = std::min(region.maxX(), output.maxX());
    const double bottom = std::min(region.maxY(), output.maxY());
    if (right <= left || bottom <= top) {
        return image;  // nothing of it is on the screen
    }
    // Shifted from the global space to the output's: with the output at x = 1920, a left edge of
    // 2000 becomes 80.
    const CapturedImage inside = captureOutput(
        Rect{{left - output.minX(), top - output.minY()}, {right - left, bottom - top}});
    // Where the overlap starts within the image: in the example above, 100 columns in and 0 rows
    // down, so the left 100 columns stay black.
    const int offsetX = static_cast<int>(std::lround(left - region.minX()));
    const int offsetY = static_cast<int>(std::lround(top - region.minY()));
    // The size of `inside` is the compositor's choice, so rows and columns are cut to what the
    // image can hold. Rows are copied one by one because the two images may differ in width.
    for (int y = 0; y < inside.height && y + offsetY < image.height; ++y) {
        const int width = std::min(inside.width, image.width - offsetX);
        std::memcpy(image.rgba.data() + (size_t(y + offsetY) * image.width + offsetX) * 4,
                    inside.rgba.data() + size_t(y) * inside.width * 4, size_t(width) * 4);
    }
    return image;
}

CapturedImage WlrScreenCapture::captureWindow(uint32_t windowId) {
    std::vector<SwayView> views;
    try {
        views = parseSwayViews(requests_.request(SwayMessageType::getTree));
    } catch (const SwayIpcError& error) {
        throw failed(std::string("sway does not answer: ") + error.what());
    }
    for (const SwayView& view : views) {
        // A window must be visible, because its frame would otherwise show whatever else is at
        // that place. A hidden window therefore ends in the same windowNotFound as an unknown id.
        if (view.id == windowId && view.visible) {
            return captureRegion(view.frame);
        }
    }
    throw ScreenCaptureError(ScreenCaptureError::Kind::windowNotFound,
                             "no window on screen has the id " + std::to_string(windowId));
}

}  // namespace orvex::sway
