/*
 * Collects appended text in one buffer and lets a single thread write it in batches. Two running
 * totals, bytes appended and bytes written, tell a waiting caller when its text is out. The mutex
 * guards the buffer, totals and flags, and is released while a batch is written so that appends
 * can go on.
 */
#include "base/BatchingWriter.h"

#include <pthread.h>

namespace orvex {

BatchingWriter::BatchingWriter(std::string threadName,
                               std::function<void(std::string_view batch)> writeBatch)
    : writeBatch_(std::move(writeBatch)),
      thread_([this, name = std::move(threadName)] { run(name); }) {}

BatchingWriter::~BatchingWriter() {
    {
        std::lock_guard lock(mutex_);
        // Stopping also ends the wait of a held writer, so pending text still goes out before join
        // returns.
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void BatchingWriter::append(std::string_view text, bool andNewline) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_.append(text);
        if (andNewline) {
            pending_.push_back('\n');
        }
        appended_ += text.size() + (andNewline ? 1 : 0);
        wake = writerWaiting_ && !held_;
    }
    // The writer is woken only when it sleeps: while it writes, what arrives joins the next batch.
    if (wake) {
        work_.notify_one();
    }
}

void BatchingWriter::flush() {
    std::unique_lock lock(mutex_);
    // The target is fixed here, so text that other threads append later does not prolong the wait.
    // With 500 bytes appended and 300 written, it returns once the written total reaches 500.
    const uint64_t target = appended_;
    waitUntil(lock, [this, target] { return writtenBytes_ >= target; });
}

void BatchingWriter::waitUntilPendingAtMost(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    waitUntil(lock, [this, bytes] { return appended_ - writtenBytes_ <= bytes; });
}

void BatchingWriter::waitUntil(std::unique_lock<std::mutex>& lock,
                               const std::function<bool()>& done) {
    if (done()) {
        return;
    }
    ++waiters_;
    // A writer kept waiting by hold() must write for the one who waits now.
    if (held_) {
        work_.notify_one();
    }
    written_.wait(lock, done);
    --waiters_;
}

void BatchingWriter::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void BatchingWriter::release() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        wake = writerWaiting_ && !pending_.empty();
    }
    if (wake) {
        work_.notify_one();
    }
}

std::size_t BatchingWriter::pendingBytes() const {
    std::lock_guard lock(mutex_);
    // Includes the batch being written now, since the written total grows only after writeBatch_
    // returns.
    return static_cast<std::size_t>(appended_ - writtenBytes_);
}

void BatchingWriter::run(const std::string& threadName) {
    // Linux allows a thread name 15 characters plus the terminator and refuses a longer one
    // outright, hence the cut.
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    std::string batch;
    std::unique_lock lock(mutex_);
    while (true) {
        writerWaiting_ = true;
        work_.wait(lock,
                   [this] { return (!pending_.empty() && (!held_ || waiters_ > 0)) || stopping_; });
        writerWaiting_ = false;
        if (pending_.empty()) {
            return;  // stopping, and everything is written
        }
        // The two buffers trade places, so each keeps the room it has grown to.
        batch.swap(pending_);
        lock.unlock();
        writeBatch_(batch);
        lock.lock();
        // Counted only after the write, so a flush cannot return while its bytes are still on
        // their way.
        writtenBytes_ += batch.size();
        batch.clear();
        if (waiters_ > 0) {
            written_.notify_all();
        }
    }
}

}  // namespace orvex
