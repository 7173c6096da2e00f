// A small X client for the end-to-end tests of the input and capture tools: one window whose left
// half is 0x3366CC and right half 0xCC6633. It reports on standard output what reaches it, one
// line each, and takes commands on standard input.
//
//   window ID                          once the window is mapped
//   press|release BUTTON ROOTX ROOTY   a button (4 and 5 are the vertical wheel, 6 and 7 the
//                                      horizontal one); root coordinates
//   drag ROOTX ROOTY                   the pointer moved with a button held
//   key KEYSYM STATE                   a key press, its unshifted keysym name and modifier mask
//   pasted TEXT                        the clipboard's text, fetched after Control+V or "read"
//   painted / copied                   a command took effect (the server has it)
//
//   paint X Y W H RRGGBB               fills a rectangle of the window
//   copy TEXT                          takes the clipboard with TEXT
//   read                               fetches the clipboard's text
//
//   orvex-input-recorder-client [--size WxH]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Client {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    unsigned width = 240;
    unsigned height = 160;
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom targets = 0;
    Atom incoming = 0;
    std::string copied;
    // Where the pointer was last reported: a motion that stays there is no drag.
    int pointerX = -1;
    int pointerY = -1;
};

void fill(Client& client, int x, int y, unsigned width, unsigned height, unsigned long colour) {
    XSetForeground(client.display, client.gc, colour);
    XFillRectangle(client.display, client.window, client.gc, x, y, width, height);
}

void paintBackground(Client& client) {
    const unsigned half = client.width / 2;
    fill(client, 0, 0, half, client.height, 0x3366CC);
    fill(client, static_cast<int>(half), 0, client.width - half, client.height, 0xCC6633);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void requestClipboard(Client& client) {
    XConvertSelection(client.display, client.clipboard, client.utf8, client.incoming, client.window,
                      CurrentTime);
    XFlush(client.display);
}

void readIncoming(Client& client) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(client.display, client.window, client.incoming, 0, 1 << 20, True,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    say("pasted " + text);
}

void answerSelectionRequest(Client& client, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    if (request.target == client.targets) {
        const Atom offered[] = {client.targets, client.utf8};
        XChangeProperty(client.display, request.requestor, request.property, XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 2);
        reply.property = request.property;
    } else if (request.target == client.utf8 || request.target == XA_STRING) {
        XChangeProperty(client.display, request.requestor, request.property, request.target, 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(client.copied.data()),
                        static_cast<int>(client.copied.size()));
        reply.property = request.property;
    }
    XSendEvent(client.display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(client.display);
}

void runCommand(Client& client, const std::string& line) {
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned long colour = 0;
    if (std::sscanf(line.c_str(), "paint %d %d %u %u %lx", &x, &y, &width, &height, &colour) == 5) {
        fill(client, x, y, width, height, colour);
        // Once the server answers, a capture sees the new pixels.
        XSync(client.display, False);
        say("painted");
    } else if (line.rfind("copy ", 0) == 0) {
        client.copied = line.substr(5);
        XSetSelectionOwner(client.display, client.clipboard, client.window, CurrentTime);
        XSync(client.display, False);
        say("copied");
    } else if (line == "read") {
        requestClipboard(client);
    }
}

void handleEvent(Client& client, XEvent& event, bool& announced) {
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                paintBackground(client);
            }
            break;
        case MapNotify:
            if (!announced) {
                announced = true;
                paintBackground(client);
                XSync(client.display, False);
                say("window " + std::to_string(client.window));
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            client.pointerX = event.xbutton.x_root;
            client.pointerY = event.xbutton.y_root;
            say(std::string(event.type == ButtonPress ? "press " : "release ") +
                std::to_string(event.xbutton.button) + " " + std::to_string(event.xbutton.x_root) +
                " " + std::to_string(event.xbutton.y_root));
            break;
        case MotionNotify:
            if (event.xmotion.x_root == client.pointerX &&
                event.xmotion.y_root == client.pointerY) {
                break;
            }
            client.pointerX = event.xmotion.x_root;
            client.pointerY = event.xmotion.y_root;
            say("drag " + std::to_string(event.xmotion.x_root) + " " +
                std::to_string(event.xmotion.y_root));
            break;
        case KeyPress: {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const char* name = XKeysymToString(keysym);
            say(std::string("key ") + (name ? name : "?") + " " + std::to_string(event.xkey.state));
            if (keysym == XK_v && (event.xkey.state & ControlMask) != 0) {
                requestClipboard(client);
            }
            break;
        }
        case SelectionNotify:
            if (event.xselection.property == None) {
                say("pasted");
            } else {
                readIncoming(client);
            }
            break;
        case SelectionRequest:
            answerSelectionRequest(client, event.xselectionrequest);
            break;
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Client client;
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], "--size") == 0) {
            std::sscanf(argv[++index], "%ux%u", &client.width, &client.height);
        }
    }
    client.display = XOpenDisplay(nullptr);
    if (client.display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    Display* display = client.display;
    client.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, client.width,
                                        client.height, 0, 0, 0);
    XStoreName(display, client.window, "Orvex input recorder");
    // Keeps the size fixed, so captures before and after a change compare pixel for pixel.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = static_cast<int>(client.width);
    hints->min_height = hints->max_height = static_cast<int>(client.height);
    XSetWMNormalHints(display, client.window, hints);
    XFree(hints);
    client.clipboard = XInternAtom(display, "CLIPBOARD", False);
    client.utf8 = XInternAtom(display, "UTF8_STRING", False);
    client.targets = XInternAtom(display, "TARGETS", False);
    client.incoming = XInternAtom(display, "ORVEX_TEST_PASTE", False);
    XSelectInput(display, client.window,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     ButtonMotionMask | KeyPressMask);
    XMapWindow(display, client.window);
    client.gc = XCreateGC(display, client.window, 0, nullptr);

    bool announced = false;
    std::string input;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handleEvent(client, event, announced);
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // A window manager still starting can drop the map request of a window that comes
        // early; asking again until the window is on screen costs nothing.
        const int ready = ::poll(fds, 2, announced ? -1 : 500);
        if (ready == 0) {
            XMapWindow(display, client.window);
            XFlush(display);
        }
        if (ready <= 0) {
            continue;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                break;  // the test is done with us
            }
            input.append(buffer, static_cast<size_t>(count));
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                runCommand(client, input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
    }
    XFreeGC(display, client.gc);
    XDestroyWindow(display, client.window);
    XCloseDisplay(display);
    return 0;
}
