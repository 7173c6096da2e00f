#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11/X11EventThread.h"

namespace orvex::x11 {

// One connection's share of the clipboard: owns CLIPBOARD for the text written through it,
// answers conversion requests (TARGETS, UTF8_STRING, STRING, text/plain;charset=utf-8, INCR for
// large texts), converts other owners' content on request, and counts selection changes seen by
// XFixes. Everything runs on its X thread; the public calls post there and wait.
class X11ClipboardOwner {
  public:
    static std::shared_ptr<X11ClipboardOwner> open(const char* displayName, size_t incrChunkSize);
    ~X11ClipboardOwner();

    bool isBroken() const { return thread_->isBroken(); }
    int64_t changeCount() const { return changes_; }

    // False when the clipboard could not be taken (the connection is gone, or the server kept
    // another owner).
    bool write(const std::string& text);
    // The clipboard converted to `target` ("UTF8_STRING", "TARGETS"...): its type name and bytes.
    struct Converted {
        std::string type;
        std::string bytes;
    };
    std::optional<Converted> convert(const std::string& target, std::chrono::milliseconds timeout);
    // The text this connection owns the clipboard with, when it does.
    std::optional<std::string> ownText();
    std::vector<std::string> targetNames();
    // Turns an atom list (as TARGETS answers) into names.
    std::vector<std::string> atomNames(const std::string& atomList);

  private:
    struct Atoms;
    struct Transfer;
    struct Read;

    X11ClipboardOwner(DisplayPtr display, size_t incrChunkSize);
    void handle(union _XEvent& event);
    void answerRequest(union _XEvent& event);
    void continueTransfer(unsigned long window, unsigned long property);
    void startNextRead();
    void finishRead(std::optional<Converted> result);
    void readProperty();

    size_t incrChunkSize_;
    std::unique_ptr<Atoms> atoms_;
    unsigned long window_ = 0;
    std::optional<std::string> owned_;
    std::atomic<int64_t> changes_{0};
    std::map<std::pair<unsigned long, unsigned long>, std::unique_ptr<Transfer>> transfers_;
    std::deque<std::shared_ptr<Read>> reads_;
    std::unique_ptr<X11EventThread> thread_;
};

}  // namespace orvex::x11
