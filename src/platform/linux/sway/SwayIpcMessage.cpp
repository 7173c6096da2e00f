/*
 * Converts between sway messages and raw bytes, without touching a socket. The encoder writes a
 * 14-byte header, 6 of magic and two 4-byte numbers, before the payload; the reader collects bytes
 * until its buffer holds that header and the announced payload, then removes both.
 */
#include "platform/linux/sway/SwayIpcMessage.h"

#include <cstring>

namespace orvex::sway {
namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr size_t kHeaderSize = kMagic.size() + 2 * sizeof(uint32_t);

}  // namespace

std::string encodeSwayMessage(SwayMessageType type, std::string_view payload) {
    const auto length = static_cast<uint32_t>(payload.size());
    const auto code = static_cast<uint32_t>(type);
    std::string bytes(kMagic);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&code), sizeof code);
    bytes.append(payload);
    return bytes;
}

std::optional<SwayMessage> SwayMessageReader::next() {
    // Compares only as much of the magic as has come, so a foreign stream is refused from its
    // first wrong byte, while an empty buffer passes and simply waits.
    const size_t checked = std::min(buffer_.size(), kMagic.size());
    if (buffer_.compare(0, checked, kMagic.substr(0, checked)) != 0) {
        throw SwayIpcError("sway's IPC socket sent something other than an i3-ipc message");
    }
    if (buffer_.size() < kHeaderSize) {
        return std::nullopt;
    }
    uint32_t length = 0;
    uint32_t type = 0;
    std::memcpy(&length, buffer_.data() + kMagic.size(), sizeof length);
    std::memcpy(&type, buffer_.data() + kMagic.size() + sizeof length, sizeof type);
    if (length > kMaxPayload) {
        throw SwayIpcError("sway's IPC socket announced a message of " + std::to_string(length) +
                           " bytes, more than any reply it sends");
    }
    if (buffer_.size() < kHeaderSize + length) {
        return std::nullopt;
    }
    SwayMessage message{type, buffer_.substr(kHeaderSize, length)};
    buffer_.erase(0, kHeaderSize + length);
    return message;
}

}  // namespace orvex::sway
