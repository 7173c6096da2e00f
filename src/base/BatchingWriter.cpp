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
        wake = writerWaiting_;
    }
    // The writer is woken only when it sleeps: while it writes, what arrives joins the next batch.
    if (wake) {
        work_.notify_one();
    }
}

void BatchingWriter::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t target = appended_;
    ++waiters_;
    written_.wait(lock, [this, target] { return writtenBytes_ >= target; });
    --waiters_;
}

void BatchingWriter::waitUntilPendingAtMost(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    written_.wait(lock, [this, bytes] { return appended_ - writtenBytes_ <= bytes; });
    --waiters_;
}

std::size_t BatchingWriter::pendingBytes() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(appended_ - writtenBytes_);
}

void BatchingWriter::run(const std::string& threadName) {
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    std::string batch;
    std::unique_lock lock(mutex_);
    while (true) {
        writerWaiting_ = true;
        work_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        writerWaiting_ = false;
        if (pending_.empty()) {
            return;  // stopping, and everything is written
        }
        // The two buffers trade places, so each keeps the room it has grown to.
        batch.swap(pending_);
        lock.unlock();
        writeBatch_(batch);
        lock.lock();
        writtenBytes_ += batch.size();
        batch.clear();
        if (waiters_ > 0) {
            written_.notify_all();
        }
    }
}

}  // namespace orvex
