/*
 * Collects a line in buffer_ over several calls; once status_ leaves needMore, neither method
 * changes anything.
 */
#include "base/RequestLineFramer.h"

namespace orvex {

RequestLineFramer::Status RequestLineFramer::append(std::string_view bytes) {
    if (status_ != Status::needMore) {
        return status_;
    }
    const size_t newline = bytes.find('\n');
    // Without a line feed, npos takes the whole chunk; with one, whatever follows it is dropped.
    buffer_.append(bytes.substr(0, newline));
    // Checked before the carriage return is removed, so that byte counts towards the limit.
    if (buffer_.size() > maxLineLength_) {
        buffer_.clear();
        status_ = Status::tooLong;
        return status_;
    }
    if (newline != std::string_view::npos) {
        if (buffer_.ends_with('\r')) {
            buffer_.pop_back();
        }
        status_ = Status::complete;
    }
    return status_;
}

RequestLineFramer::Status RequestLineFramer::finish() {
    if (status_ == Status::needMore && !buffer_.empty()) {
        if (buffer_.ends_with('\r')) {
            buffer_.pop_back();
        }
        status_ = Status::complete;
    }
    return status_;
}

}  // namespace orvex
