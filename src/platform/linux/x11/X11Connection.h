#pragma once

#include <memory>
#include <vector>

struct _XDisplay;

namespace orvex::x11 {

// Xlib ends the process on a lost connection and on any protocol error unless told otherwise; a
// daemon must outlive its X server. Connections opened here never end the process: a lost one is
// marked broken and its owner closes it, and protocol errors go to the ErrorTrap of the thread
// that caused them (or are ignored when none is set).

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
