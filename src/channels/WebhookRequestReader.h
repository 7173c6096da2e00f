#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex {

// One HTTP request as the webhook listener takes it.
struct WebhookRequest {
    std::string method;
    // The path and query as sent ("/hook?token=...").
    std::string target;
    // Names as sent; values without the blanks around them, in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header named `name` (compared ignoring ASCII case).
    std::optional<std::string_view> header(std::string_view name) const;
};

// How much one request may hold. Whatever the peer sends, the reader keeps at most maxBytes.
struct WebhookRequestLimits {
    std::size_t maxBytes = 65536;
    std::size_t maxHeaderCount = 64;
    std::size_t maxLineBytes = 8192;
};

// Reads one HTTP/1.1 request from the bytes of a connection as they arrive, in pieces of any
// size: the request line and headers up to the blank line, then a body of exactly Content-Length
// bytes (none without it). It knows nothing of sockets, so the listener feeds it and the fuzzer
// drives it.
//
// A request is refused as soon as it is known to be too large (the declared body, the bytes
// received, a header line or the number of headers), malformed (no request line, a header line
// without a colon, a Content-Length that is not a number or is given twice differently) or in a
// transfer coding (chunked), which a body this small has no need of. Bytes after a complete
// request are ignored: each connection carries one request.
class WebhookRequestReader {
  public:
    enum class State { needMore, complete, tooLarge, malformed, transferCoded };

    explicit WebhookRequestReader(WebhookRequestLimits limits = {}) : limits_(limits) {}

    // Takes the next bytes of the connection; returns the state afterwards. Once the state is
    // no longer needMore, further bytes change nothing.
    State feed(std::string_view bytes);
    // The peer closed its side: a request still waiting for bytes is cut short (malformed).
    State finish();

    State state() const { return state_; }
    // The request, once complete.
    const WebhookRequest& request() const { return request_; }

  private:
    State parseHead(std::size_t headEnd);
    State takeBody();

    WebhookRequestLimits limits_;
    State state_ = State::needMore;
    std::string buffer_;
    std::optional<std::size_t> bodyStart_;
    std::size_t bodyLength_ = 0;
    WebhookRequest request_;
};

}  // namespace orvex
