#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex::sway {

// A conversation with sway over its IPC socket failed: no socket, a closed connection, a reply
// that is not the i3 protocol, or a compositor that took too long to answer.
class SwayIpcError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The message types of the i3 IPC protocol that sway speaks. Events carry the high bit.
enum class SwayMessageType : uint32_t {
    runCommand = 0,
    getWorkspaces = 1,
    subscribe = 2,
    getOutputs = 3,
    getTree = 4,
    getVersion = 7,
    getConfig = 9,
};
inline constexpr uint32_t kSwayEventBit = 0x80000000u;
inline constexpr uint32_t kSwayWorkspaceEvent = kSwayEventBit | 0;
inline constexpr uint32_t kSwayWindowEvent = kSwayEventBit | 3;
inline constexpr uint32_t kSwayBindingEvent = kSwayEventBit | 5;
inline constexpr uint32_t kSwayShutdownEvent = kSwayEventBit | 6;

struct SwayMessage {
    uint32_t type = 0;
    std::string payload;

    bool isEvent() const { return (type & kSwayEventBit) != 0; }
};

// The bytes of one message: the "i3-ipc" magic, the payload's length and the type, both in the
// machine's own byte order as the protocol has them, then the payload.
std::string encodeSwayMessage(SwayMessageType type, std::string_view payload);

// Cuts complete messages out of the bytes read from the socket, knowing nothing of the socket.
// A stream that does not start with the magic, or announces a payload larger than any reply
// sway sends, is broken: the reader throws SwayIpcError and the connection must be dropped.
class SwayMessageReader {
  public:
    // Larger than any tree or configuration a desktop has, small enough to refuse a stream that
    // is not sway's before allocating for it.
    static constexpr uint32_t kMaxPayload = 64u << 20;

    void append(std::string_view bytes) { buffer_.append(bytes); }
    // The next complete message, or nothing until more bytes come.
    std::optional<SwayMessage> next();

  private:
    std::string buffer_;
};

}  // namespace orvex::sway
