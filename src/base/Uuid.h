#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// A random (version 4) UUID. Its text is upper-case, the form stored documents and peers use.
class Uuid {
  public:
    static Uuid random();
    // Accepts the 36-character hyphenated form in either case.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }
    bool operator==(const Uuid&) const = default;

  private:
    std::array<uint8_t, 16> bytes_{};
};

// Fills `size` bytes with the system's cryptographically secure randomness (tokens, keys).
void secureRandomBytes(void* buffer, size_t size);

}  // namespace orvex
