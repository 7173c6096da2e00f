#pragma once

#include <memory>
#include <vector>

struct _XDisplay;

namespace orvex::x11 {

// Xlib ends the process on a lost connection and on any protocol error unless told otherwise; a
// daemon must outlive its X server. Connections opened here never end the process: a lost one is
// marked broken and its owner closes it, and protocol errors go to the ErrorTrap of the thread
// that caused them (or are ignored when none is set).

// Takes in a connection that another library opened and keeps (GDK's). Xlib's handlers are the
// process's, and such a library sets its own whenever it opens a connection: they would end the
// process when any connection is lost and take the protocol errors of every other connection.
// Called right after it opened one, this puts the process's handlers back, passes the errors of
// its connections to the library's own handler, and calls `onLost` instead of ending the process
// when this connection is lost: on the thread that met the loss, inside the Xlib call that met it,
// after which Xlib answers every call on the connection with nothing until its owner closes it.
void adoptForeignDisplay(_XDisplay* display, void (*onLost)(_XDisplay*, void*), void* data);
// Forgets a connection adopted above; its owner calls this before it closes the connection.
void forgetForeignDisplay(_XDisplay* display);

// Opens a connection (nullptr for $DISPLAY); nullptr when no server answers.
_XDisplay* openDisplay(const char* displayName);
// Closes a connection opened by openDisplay, broken or not.
void closeDisplay(_XDisplay* display);
// True once the server has gone away under this connection.
bool isBroken(_XDisplay* display);

struct DisplayCloser {
    void operator()(_XDisplay* display) const { closeDisplay(display); }
};
using DisplayPtr = std::unique_ptr<_XDisplay, DisplayCloser>;

// Collects the protocol errors that requests made on this thread provoke while it lives.
class ErrorTrap {
  public:
    struct Error {
        unsigned char errorCode;
        unsigned char requestCode;
        unsigned long serial;
    };

    explicit ErrorTrap(_XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to handle every request so far, so their errors are in.
    const std::vector<Error>& sync();
    const std::vector<Error>& errors() const { return errors_; }

    // Called by the process's error handler.
    void record(const Error& error) { errors_.push_back(error); }

  private:
    _XDisplay* display_;
    ErrorTrap* previous_;
    std::vector<Error> errors_;
};

}  // namespace orvex::x11
