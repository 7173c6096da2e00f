// The local webhook's reader and answer: the input is cut into the pieces a network might deliver
// (the first byte picks the piece size), read within small limits, and every complete request is
// answered against a fixed token, as the listener does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "channels/WebhookAnswer.h"
#include "channels/WebhookRequestReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    if (size == 0) {
        return 0;
    }
    const size_t piece = static_cast<size_t>(data[0] % 64) + 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    WebhookRequestReader reader(
        WebhookRequestLimits{.maxBytes = 4096, .maxHeaderCount = 16, .maxLineBytes = 512});
    while (!input.empty() && reader.state() == WebhookRequestReader::State::needMore) {
        const size_t count = std::min(piece, input.size());
        reader.feed(input.substr(0, count));
        input.remove_prefix(count);
    }
    if (reader.finish() == WebhookRequestReader::State::complete) {
        const WebhookAnswer answer =
            answerWebhookRequest(reader.request(), std::string("fuzz-token"), WallTime{});
        answer.httpText();
    }
    return 0;
}
