/*
 * Gathers the bytes of one request in a single buffer and turns them into a WebhookRequest. Until
 * the blank line is found, feed only appends, searches and checks limits; parseHead then splits
 * the head once and fixes where the body starts and how long it is, and takeBody waits for that
 * many bytes. Later pieces go straight to the body, since a set bodyStart_ marks the head as done.
 * Any state other than needMore is final, so no step runs again after a result or a refusal.
 */
#include "channels/WebhookRequestReader.h"

#include <algorithm>
#include <cctype>

#include "channels/AsciiCase.h"

namespace orvex {
namespace {

// Gives a view into `text`, not a copy, so it lives only as long as the bytes it was cut from.
// Text made up of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal length of at most 9 digits: anything longer is beyond every limit anyway.
std::optional<size_t> contentLength(std::string_view value) {
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    // Signs, inner blanks and an empty value are turned down here too.
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    // Nine digits give at most 999999999, so the sum cannot overflow even a 32-bit size_t. "120"
    // goes 1, 12, 120.
    size_t length = 0;
    for (char c : value) {
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return length;
}

}  // namespace

std::optional<std::string_view> WebhookRequest::header(std::string_view name) const {
    for (const auto& [headerName, value] : headers) {
        if (equalsIgnoringASCIICase(headerName, name)) {
            // The view points into the stored header, so it must not outlive the request or a
            // change to its headers.
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

WebhookRequestReader::State WebhookRequestReader::feed(std::string_view bytes) {
    if (state_ != State::needMore || bytes.empty()) {
        return state_;
    }
    if (bodyStart_) {
        // Only what the body still lacks is kept; the rest would be a second request.
        const size_t wanted = *bodyStart_ + bodyLength_ - buffer_.size();
        // No size check is needed here: parseHead already held head plus body within maxBytes.
        // With the body starting at 200, a length of 50 and 230 bytes held, 20 more are taken.
        buffer_.append(bytes.substr(0, wanted));
        return state_ = takeBody();
    }
    // Subtracting keeps the comparison from overflowing, and cannot wrap because the buffer never
    // grows past maxBytes. The whole piece counts, even bytes that would lie beyond the body.
    if (bytes.size() > limits_.maxBytes - buffer_.size()) {
        return state_ = State::tooLarge;
    }
    // The blank line may straddle two pieces, so the search starts a little before the new ones.
    const size_t searchFrom = buffer_.size() < 3 ? 0 : buffer_.size() - 3;
    buffer_.append(bytes);
    const size_t headEnd = buffer_.find("\r\n\r\n", searchFrom);
    if (headEnd == std::string::npos) {
        // Header lines (and their count) are bounded before the head is complete, so that a
        // peer cannot make the reader scan ever longer lines.
        const size_t lastBreak = buffer_.rfind('\n');
        const size_t openLine =
            lastBreak == std::string::npos ? buffer_.size() : buffer_.size() - lastBreak - 1;
        // The extra one is the request line's own break: with a limit of 64 headers, 65 breaks may
        // arrive before the blank line and the 66th is refused.
        if (openLine > limits_.maxLineBytes ||
            static_cast<size_t>(std::count(buffer_.begin(), buffer_.end(), '\n')) >
                limits_.maxHeaderCount + 1) {
            return state_ = State::tooLarge;
        }
        return state_;
    }
    // Here needMore means the head was accepted, not that bytes are missing; takeBody then decides
    // whether the body is already in.
    state_ = parseHead(headEnd);
    if (state_ != State::needMore) {
        return state_;
    }
    return state_ = takeBody();
}

WebhookRequestReader::State WebhookRequestReader::finish() {
    if (state_ == State::needMore) {
        state_ = State::malformed;
    }
    return state_;
}

// Leaves request_ partly filled when it refuses a head, so the request counts only once the state
// is complete. The views it makes point into buffer_, which is why names and values are copied out
// before the buffer is cut.
WebhookRequestReader::State WebhookRequestReader::parseHead(size_t headEnd) {
    const std::string_view head(buffer_.data(), headEnd);
    std::vector<std::string_view> lines;
    // The last line has no break of its own inside `head`, so it ends at head.size(). An empty
    // head still yields one empty line, which keeps lines.front() valid and then fails as a
    // request line.
    for (size_t start = 0; start <= head.size();) {
        size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) {
            end = head.size();
        }
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() - 1 > limits_.maxHeaderCount) {
        return State::tooLarge;
    }
    for (std::string_view line : lines) {
        if (line.size() > limits_.maxLineBytes) {
            return State::tooLarge;
        }
    }

    // "METHOD target HTTP/1.x"
    const std::string_view requestLine = lines.front();
    const size_t firstBlank = requestLine.find(' ');
    const size_t secondBlank =
        firstBlank == std::string_view::npos ? firstBlank : requestLine.find(' ', firstBlank + 1);
    // In "POST /hook HTTP/1.1" the blanks are at 4 and 10, so the target is the 5 characters from
    // 5. An empty method, an empty target or a missing version is refused.
    if (firstBlank == 0 || secondBlank == std::string_view::npos || secondBlank == firstBlank + 1 ||
        !requestLine.substr(secondBlank + 1).starts_with("HTTP/1.")) {
        return State::malformed;
    }
    request_.method = std::string(requestLine.substr(0, firstBlank));
    request_.target = std::string(requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1));

    std::optional<size_t> length;
    for (size_t index = 1; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return State::malformed;
        }
        std::string_view name = line.substr(0, colon);
        std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsIgnoringASCIICase(name, "transfer-encoding")) {
            return State::transferCoded;
        }
        if (equalsIgnoringASCIICase(name, "content-length")) {
            const std::optional<size_t> declared = contentLength(value);
            if (!declared || (length && *length != *declared)) {
                // A value of ten or more characters counts as too large, digits or not; a shorter
                // bad value, or a second length that differs from the first, is malformed.
                // Repeating the same length is accepted.
                return declared || value.size() <= 9 ? State::malformed : State::tooLarge;
            }
            length = declared;
        }
        request_.headers.emplace_back(std::string(name), std::string(value));
    }
    bodyStart_ = headEnd + 4;
    bodyLength_ = length.value_or(0);
    // The body may use what the head left: with maxBytes 65536 and a body starting at 200, at most
    // 65336. The min keeps the subtraction from wrapping below zero.
    if (bodyLength_ > limits_.maxBytes - std::min(*bodyStart_, limits_.maxBytes)) {
        return State::tooLarge;
    }
    // Bytes already received beyond the body belong to nothing.
    if (buffer_.size() > *bodyStart_ + bodyLength_) {
        buffer_.resize(*bodyStart_ + bodyLength_);
    }
    return State::needMore;
}

WebhookRequestReader::State WebhookRequestReader::takeBody() {
    // A body of length zero passes at once, so a request without Content-Length completes with its
    // blank line.
    if (buffer_.size() < *bodyStart_ + bodyLength_) {
        return State::needMore;
    }
    request_.body = buffer_.substr(*bodyStart_, bodyLength_);
    buffer_.clear();
    buffer_.shrink_to_fit();
    return State::complete;
}

}  // namespace orvex
