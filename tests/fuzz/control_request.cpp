// The daemon's control socket: the bytes of one connection cut into a request line, then the
// handler's answer to it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/RequestLineFramer.h"
#include "control/ControlRequestHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    static const ControlRequestHandler handler(
        [](const std::string&) {},
        [](const std::optional<std::string>&, const ControlRequestHandler::Reply& reply) {
            reply(std::string(ControlRequestHandler::kOk));
        });
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Fed in two pieces, as a socket may deliver them; a small limit reaches the too-long answer.
    RequestLineFramer framer(size % 7 == 0 ? 16 : 4096);
    framer.append(bytes.substr(0, size / 2));
    framer.append(bytes.substr(size / 2));
    if (framer.finish() == RequestLineFramer::Status::complete) {
        handler.answer(framer.line());
    }
    return 0;
}
