#include "platform/linux/x11/X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/linux/x11/X11WindowProperties.h"

namespace orvex::x11 {

// A shared-memory segment as large as the root window, attached to the server; each capture
// reads into a part of it.
struct X11ScreenCapture::SharedSegment {
    XShmSegmentInfo info{};
    int width = 0;
    int height = 0;
    bool attached = false;

    static std::unique_ptr<SharedSegment> create(Display* display, int width, int height) {
        auto segment = std::make_unique<SharedSegment>();
        segment->width = width;
        segment->height = height;
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        segment->info.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment->info.shmid < 0) {
            return nullptr;
        }
        segment->info.shmaddr = static_cast<char*>(::shmat(segment->info.shmid, nullptr, 0));
        // Marked for removal at once: the kernel frees it when the last process detaches, even
        // after a crash.
        ::shmctl(segment->info.shmid, IPC_RMID, nullptr);
        if (segment->info.shmaddr == reinterpret_cast<char*>(-1)) {
            segment->info.shmaddr = nullptr;
            return nullptr;
        }
        segment->info.readOnly = False;
        ErrorTrap trap(display);
        XShmAttach(display, &segment->info);
        if (!trap.sync().empty()) {
            ::shmdt(segment->info.shmaddr);
            return nullptr;
        }
        segment->attached = true;
        return segment;
    }

    void release(Display* display) {
        if (attached && display != nullptr && !isBroken(display)) {
            XShmDetach(display, &info);
            XSync(display, False);
        }
        if (info.shmaddr != nullptr) {
            ::shmdt(info.shmaddr);
        }
        attached = false;
        info.shmaddr = nullptr;
    }
};

namespace {

ScreenCaptureError failed(const std::string& why) {
    return ScreenCaptureError(ScreenCaptureError::Kind::failed, why);
}

// Copies an X image into the RGBA rows of `image`, starting at (left, top).
void copyPixels(const XImage& source, CapturedImage& image, long left, long top) {
    const bool common = source.bits_per_pixel == 32 && source.red_mask == 0xFF0000 &&
                        source.green_mask == 0xFF00 && source.blue_mask == 0xFF &&
                        source.byte_order == LSBFirst;
    for (int row = 0; row < source.height; ++row) {
        uint8_t* out =
            image.rgba.data() + ((static_cast<size_t>(top + row) * image.width) + left) * 4;
        if (common) {
            // Blue, green, red, unused in memory: the usual 24-bit visual.
            const auto* in = reinterpret_cast<const uint8_t*>(source.data) +
                             static_cast<size_t>(row) * source.bytes_per_line;
            for (int column = 0; column < source.width; ++column, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 0xFF;
            }
            continue;
        }
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0) {
                return uint8_t{0};
            }
            const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
            const unsigned long maximum = mask >> std::countr_zero(mask);
            return static_cast<uint8_t>(value * 255 / maximum);
        };
        for (int column = 0; column < source.width; ++column, out += 4) {
            const unsigned long pixel = XGetPixel(const_cast<XImage*>(&source), column, row);
            out[0] = channel(pixel, source.red_mask);
            out[1] = channel(pixel, source.green_mask);
            out[2] = channel(pixel, source.blue_mask);
            out[3] = 0xFF;
        }
    }
}

CapturedImage blackImage(long width, long height) {
    CapturedImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t alpha = 3; alpha < image.rgba.size(); alpha += 4) {
        image.rgba[alpha] = 0xFF;
    }
    return image;
}

}  // namespace

std::shared_ptr<X11ScreenCapture> X11ScreenCapture::connect(const char* displayName) {
    DisplayPtr display{openDisplay(displayName)};
    if (!display) {
        return nullptr;
    }
    return std::shared_ptr<X11ScreenCapture>(
        new X11ScreenCapture(displayName != nullptr ? displayName : "", std::move(display)));
}

X11ScreenCapture::X11ScreenCapture(std::string displayName, DisplayPtr display)
    : displayName_(std::move(displayName)), display_(std::move(display)) {
    sharedMemory_ = XShmQueryExtension(display_.get()) != False;
}

X11ScreenCapture::~X11ScreenCapture() {
    if (segment_) {
        segment_->release(display_.get());
    }
}

bool X11ScreenCapture::usesSharedMemory() const {
    std::lock_guard lock(mutex_);
    return sharedMemory_;
}

Display* X11ScreenCapture::session() {
    if (!display_ || isBroken(display_.get())) {
        if (segment_) {
            segment_->release(display_.get());
            segment_.reset();
        }
        display_.reset(openDisplay(displayName_.empty() ? nullptr : displayName_.c_str()));
        sharedMemory_ = display_ && XShmQueryExtension(display_.get()) != False;
    }
    if (!display_) {
        throw failed("the X server at " + displayName_ + " does not answer");
    }
    return display_.get();
}

bool X11ScreenCapture::grabShared(Display* display, long x, long y, long width, long height,
                                  CapturedImage& image, long left, long top) {
    const int screen = DefaultScreen(display);
    const int rootWidth = DisplayWidth(display, screen);
    const int rootHeight = DisplayHeight(display, screen);
    if (!segment_ || segment_->width != rootWidth || segment_->height != rootHeight) {
        if (segment_) {
            segment_->release(display);
        }
        segment_ = SharedSegment::create(display, rootWidth, rootHeight);
        if (!segment_) {
            // The server cannot reach our memory (another machine, another IPC namespace).
            sharedMemory_ = false;
            return false;
        }
    }
    XImage* header = XShmCreateImage(display, DefaultVisual(display, screen),
                                     static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap,
                                     nullptr, &segment_->info, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height));
    if (header == nullptr) {
        return false;
    }
    header->data = segment_->info.shmaddr;
    ErrorTrap trap(display);
    const bool read = XShmGetImage(display, DefaultRootWindow(display), header, static_cast<int>(x),
                                   static_cast<int>(y), AllPlanes) != False;
    if (read && trap.sync().empty()) {
        copyPixels(*header, image, left, top);
    }
    header->data = nullptr;
    XDestroyImage(header);
    return read && trap.errors().empty();
}

CapturedImage X11ScreenCapture::grab(Display* display, long x, long y, long width, long height) {
    if (width <= 0 || height <= 0) {
        throw failed("the region to capture is empty");
    }
    CapturedImage image = blackImage(width, height);
    const int screen = DefaultScreen(display);
    const long left = std::max(x, 0L);
    const long top = std::max(y, 0L);
    const long right = std::min(x + width, static_cast<long>(DisplayWidth(display, screen)));
    const long bottom = std::min(y + height, static_cast<long>(DisplayHeight(display, screen)));
    if (right <= left || bottom <= top) {
        return image;
    }
    if (sharedMemory_ &&
        grabShared(display, left, top, right - left, bottom - top, image, left - x, top - y)) {
        return image;
    }
    ErrorTrap trap(display);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), static_cast<int>(left),
                               static_cast<int>(top), static_cast<unsigned>(right - left),
                               static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (pixels == nullptr) {
        throw failed("the X server returned no pixels");
    }
    copyPixels(*pixels, image, left - x, top - y);
    XDestroyImage(pixels);
    return image;
}

CapturedImage X11ScreenCapture::captureMainScreen() {
    std::lock_guard lock(mutex_);
    Display* display = session();
    const int screen = DefaultScreen(display);
    return grab(display, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
}

CapturedImage X11ScreenCapture::captureRegion(const Rect& region) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    const long x = std::lround(std::floor(region.minX()));
    const long y = std::lround(std::floor(region.minY()));
    return grab(display, x, y, std::lround(std::ceil(region.maxX())) - x,
                std::lround(std::ceil(region.maxY())) - y);
}

CapturedImage X11ScreenCapture::captureWindow(uint32_t windowId) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    const ScreenCaptureError gone(ScreenCaptureError::Kind::windowNotFound,
                                  "no window on screen has the id " + std::to_string(windowId));
    const std::optional<OuterFrame> frame = outerFrame(display, windowId);
    if (!frame || !frame->viewable ||
        atomListHas(display, windowId, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN")) {
        throw gone;
    }
    return grab(display, frame->x, frame->y, frame->width, frame->height);
}

}  // namespace orvex::x11
