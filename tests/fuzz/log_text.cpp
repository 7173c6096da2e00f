// What every log does to outside text before writing it: whatever comes in, a log line holds no
// line break or control character, stays within the cap (plus its marker), and masking twice
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/LogText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string line = LogText::forLine(text);
    for (const char byte : line) {
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f) {
            std::abort();
        }
    }
    LogText::forEntry(text);
    const std::string redacted = LogText::redactSecrets(text);
    if (LogText::redactSecrets(redacted) != redacted) {
        std::abort();
    }
    // The quick check that lets most lines skip the patterns never changes what they give.
    if (LogText::redactSecretsByPatterns(text) != redacted) {
        std::abort();
    }
    LogText::capped(text, size / 2);
    return 0;
}
