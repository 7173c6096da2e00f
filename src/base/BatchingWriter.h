#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace orvex {

// Hands text appended from any thread to one writer thread of its own, which takes everything
// appended since its last turn in one piece: lines that are ready together leave in one system
// call, the threads that append never wait on the file or pipe at the other end, and appending
// costs no allocation once the buffers have grown. Each append() is written whole and in order.
// The destructor writes what is pending, then ends the thread.
class BatchingWriter {
  public:
    // `writeBatch` runs on the writer thread, named `threadName` (at most 15 characters show),
    // and must not throw: it handles its own errors, as there is nobody to tell.
    BatchingWriter(std::string threadName, std::function<void(std::string_view batch)> writeBatch);
    ~BatchingWriter();
    BatchingWriter(const BatchingWriter&) = delete;
    BatchingWriter& operator=(const BatchingWriter&) = delete;

    // Queues `text` and returns at once; `andNewline` appends LF after it in the same piece.
    void append(std::string_view text, bool andNewline = false);
    // Returns once everything appended before the call has been written.
    void flush();
    // Returns once no more than `bytes` wait to be written.
    void waitUntilPendingAtMost(std::size_t bytes);
    // Bytes appended and not yet written.
    std::size_t pendingBytes() const;
    // Between hold() and release(), what is appended waits, so that a burst of appends leaves
    // in one write and wakes the writer thread once; a flush or a wait for room still gets its
    // text written. Meant for the one thread that produces the burst.
    void hold();
    void release();

  private:
    void run(const std::string& threadName);
    // Waits on `lock` until `done`, as one of the waiters the writer tells after each batch.
    void waitUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

    std::function<void(std::string_view)> writeBatch_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable written_;
    std::string pending_;
    uint64_t appended_ = 0;  // bytes appended since the start
    uint64_t writtenBytes_ = 0;
    bool writerWaiting_ = false;
    bool held_ = false;
    std::size_t waiters_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orvex
