// The document file's reader: any text either becomes a document or throws
// DocumentDecodingError, and a document read back writes out and reads in again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/DataStore.h"
#include "model/DocumentCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto store = decodeJsonText<DataStore>(text);
        const std::string written = encodeJsonText(store);
        if (encodeJsonText(decodeJsonText<DataStore>(written)) != written) {
            std::abort();
        }
    } catch (const DocumentDecodingError&) {
    }
    return 0;
}
