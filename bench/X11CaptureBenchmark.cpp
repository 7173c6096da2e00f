// A 1920x1080 screen captured from a private Xvfb (XShm) and encoded as a screenshot tool sends
// it: JPEG at the tools' default quality, or PNG. The screen shows a desktop-like picture
// (gradients, flat panels, text-like detail and a photo-like noisy area), since flat colour would
// flatter both encoders.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/ImageEncoding.h"
#include "platform/linux/x11/X11ScreenCapture.h"
#include "support/XvfbServer.h"

namespace {

using orvex::CapturedImage;
using orvex::testing::XvfbServer;
using orvex::x11::X11ScreenCapture;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void paintDesktop(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    const int screen = DefaultScreen(connection);
    XImage* image =
        XCreateImage(connection, DefaultVisual(connection, screen), 24, ZPixmap, 0,
                     static_cast<char*>(std::malloc(kWidth * kHeight * 4)), kWidth, kHeight, 32, 0);
    std::mt19937 random(42);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            unsigned long pixel = (static_cast<unsigned long>(x * 255 / kWidth) << 16) |
                                  (static_cast<unsigned long>(y * 255 / kHeight) << 8) | 0x60;
            const bool window = x > 200 && x < 1400 && y > 100 && y < 900;
            if (window) {
                // A light window with rows of dark "glyphs".
                pixel = 0xF0F0F0;
                if ((y / 18) % 2 == 0 && (x / 7) % 3 != 0 && (random() & 3) != 0) {
                    pixel = 0x202020;
                }
            }
            if (x > 1450 && y > 300 && y < 800) {
                pixel = random() & 0xFFFFFF;  // a photograph, as far as an encoder can tell
            }
            XPutPixel(image, x, y, pixel);
        }
    }
    XPutImage(connection, DefaultRootWindow(connection), DefaultGC(connection, screen), image, 0, 0,
              0, 0, kWidth, kHeight);
    XSync(connection, False);
    XDestroyImage(image);
    XCloseDisplay(connection);
}

// One private server for every benchmark of the run.
X11ScreenCapture* capture() {
    static std::unique_ptr<XvfbServer> server;
    static std::shared_ptr<X11ScreenCapture> capture;
    if (!capture && XvfbServer::isInstalled()) {
        server = std::make_unique<XvfbServer>(-1, "1920x1080x24");
        paintDesktop(server->display());
        capture = X11ScreenCapture::connect(server->display().c_str());
    }
    return capture.get();
}

template <typename Encode>
void run(benchmark::State& state, Encode encode) {
    X11ScreenCapture* screen = capture();
    if (screen == nullptr) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const CapturedImage image = screen->captureMainScreen();
        bytes = encode(image);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["encoded_kB"] = static_cast<double>(bytes) / 1024;
    state.counters["xshm"] = screen->usesSharedMemory() ? 1 : 0;
}

void CaptureScreen(benchmark::State& state) {
    run(state, [](const CapturedImage& image) { return image.rgba.size(); });
}
void CaptureScreenAndEncodeJPEG(benchmark::State& state) {
    run(state, [](const CapturedImage& image) { return orvex::encodeJPEG(image, 0.8).size(); });
}
void CaptureScreenAndEncodePNG(benchmark::State& state) {
    run(state, [](const CapturedImage& image) { return orvex::encodePNG(image).size(); });
}
BENCHMARK(CaptureScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CaptureScreenAndEncodeJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CaptureScreenAndEncodePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
