#include "platform/linux/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace orvex::x11 {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

std::mutex brokenMutex;
// The connections other libraries opened, and the error handler of those libraries.
std::mutex foreignMutex;
std::set<Display*>& foreignDisplays = *new std::set<Display*>;
ErrorHandler foreignErrorHandler = nullptr;
// Never destroyed: the records of lost connections are left behind on purpose (closeDisplay), and
// stay reachable through this set until the process ends.
std::set<Display*>& brokenDisplays = *new std::set<Display*>;
thread_local ErrorTrap* currentTrap = nullptr;

int recordError(Display* display, XErrorEvent* event) {
    ErrorHandler foreign = nullptr;
    {
        std::lock_guard lock(foreignMutex);
        if (foreignDisplays.count(display) != 0) {
            foreign = foreignErrorHandler;
        }
    }
    if (foreign != nullptr) {
        return foreign(display, event);
    }
    if (currentTrap != nullptr) {
        currentTrap->record({event->error_code, event->request_code, event->serial});
    }
    return 0;
}

// Xlib calls this first on a lost connection; returning lets the exit handler below decide.
int quietIOError(Display* /*display*/) {
    return 0;
}

void markBroken(Display* display, void* /*userData*/) {
    std::lock_guard lock(brokenMutex);
    brokenDisplays.insert(display);
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(quietIOError);
    });
}

}  // namespace

void adoptForeignDisplay(Display* display, void (*onLost)(Display*, void*), void* data) {
    // The library's handler is taken first: the process's first handlers may only now be set.
    const ErrorHandler previous = XSetErrorHandler(recordError);
    installHandlers();
    {
        std::lock_guard lock(foreignMutex);
        if (previous != recordError && previous != nullptr) {
            foreignErrorHandler = previous;
        }
        foreignDisplays.insert(display);
    }
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(display, onLost, data);
}

void forgetForeignDisplay(Display* display) {
    std::lock_guard lock(foreignMutex);
    foreignDisplays.erase(display);
}

Display* openDisplay(const char* displayName) {
    installHandlers();
    Display* display = XOpenDisplay(displayName);
    if (display != nullptr) {
        XSetIOErrorExitHandler(display, markBroken, nullptr);
    }
    return display;
}

void closeDisplay(Display* display) {
    if (display == nullptr) {
        return;
    }
    {
        std::lock_guard lock(brokenMutex);
        if (brokenDisplays.count(display) != 0) {
            // Xlib's display lock is left taken after a lost connection, so XCloseDisplay would
            // wait forever; the socket is closed and the small Display record is left behind.
            ::close(ConnectionNumber(display));
            return;
        }
    }
    XCloseDisplay(display);
}

bool isBroken(Display* display) {
    std::lock_guard lock(brokenMutex);
    return brokenDisplays.count(display) != 0;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), previous_(currentTrap) {
    currentTrap = this;
}

ErrorTrap::~ErrorTrap() {
    currentTrap = previous_;
}

const std::vector<ErrorTrap::Error>& ErrorTrap::sync() {
    if (!isBroken(display_)) {
        XSync(display_, False);
    }
    return errors_;
}

}  // namespace orvex::x11
