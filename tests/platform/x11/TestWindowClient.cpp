// A small X client for the desktop tests: one top-level window painted in four known colours,
// named by WM_CLASS and, unless told otherwise, by _NET_WM_PID. It prints "window ID" once the
// window is mapped and exits when the window manager asks it to close (WM_DELETE_WINDOW).
//
//   orvex-test-window-client [--class NAME] [--title TEXT] [--size WxH] [--no-pid]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Top left, top right, bottom left, bottom right.
constexpr unsigned long kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Reads the size from the server on each call, so the quadrants fit whatever size the window
// manager has given the window, not the one asked for.
void paint(Display* display, Window window, GC gc) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // The halves round down, and the right and bottom quadrants take what is left, so an odd size
    // is still covered to its last pixel: a width of 201 gives 100 on the left and 101 on the
    // right.
    const int halfWidth = attributes.width / 2;
    const int halfHeight = attributes.height / 2;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        XSetForeground(display, gc, kColours[quadrant]);
        // The remainder picks the column and the quotient the row, which matches the order of
        // kColours: quadrant 2 starts at x 0 and y halfHeight, the bottom left.
        const int x = (quadrant % 2) * halfWidth;
        const int y = (quadrant / 2) * halfHeight;
        XFillRectangle(
            display, window, gc, x, y,
            static_cast<unsigned>(quadrant % 2 ? attributes.width - halfWidth : halfWidth),
            static_cast<unsigned>(quadrant / 2 ? attributes.height - halfHeight : halfHeight));
    }
    // Sends the fills before main() announces the window, rather than at some later Xlib call.
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = "OrvexTestClient";
    std::string title = "Orvex test window";
    unsigned width = 200;
    unsigned height = 120;
    bool setPid = true;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // An option that needs a value but comes last matches no branch below and is ignored, as
        // unknown arguments are.
        const bool hasValue = index + 1 < argc;
        if (argument == "--class" && hasValue) {
            name = argv[++index];
        } else if (argument == "--title" && hasValue) {
            title = argv[++index];
        } else if (argument == "--size" && hasValue) {
            // Text that does not parse leaves the defaults, and "300" alone changes only the
            // width.
            std::sscanf(argv[++index], "%ux%u", &width, &height);
        } else if (argument == "--no-pid") {
            setPid = false;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, title.c_str());
    if (setPid) {
        // Xlib takes data of format 32 as an array of long, even where long has 64 bits, so the
        // pid is widened first.
        const long pid = ::getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // Events are selected before the window is mapped; otherwise the MapNotify that triggers the
    // announcement could be missed.
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    bool announced = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // A count above zero means more Expose events of the same batch follow, so one paint at
        // the last of them is enough.
        if (event.type == Expose && event.xexpose.count == 0) {
            paint(display, window, gc);
        } else if (event.type == MapNotify && !announced) {
            // A window that is unmapped and mapped again must not print a second line to whoever
            // reads the output.
            announced = true;
            paint(display, window, gc);
            std::printf("window %lu\n", window);
            // Output to a pipe is buffered in blocks, so without this the reader would wait for a
            // line while the loop runs on.
            std::fflush(stdout);
        } else if (event.type == ClientMessage &&
                   static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            break;
        }
    }
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
