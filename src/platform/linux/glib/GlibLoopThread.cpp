#include "platform/linux/glib/GlibLoopThread.h"

#include <glib.h>

#include <future>

#include "base/SystemLog.h"

namespace orvex {

struct GlibLoopThread::Loop {
    GMainLoop* loop = nullptr;
};

struct GlibLoopThread::Posted {
    GlibLoopThread* owner = nullptr;
    Task task;
    guint source = 0;
};

namespace {

gboolean quitLoop(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

}  // namespace

GlibLoopThread::~GlibLoopThread() {
    if (!thread_.joinable()) {
        return;
    }
    // Below the tasks' priority, so that tasks already posted (windows and references let go
    // where they live) run before the loop ends.
    g_idle_add_full(G_PRIORITY_LOW, quitLoop, loop_->loop, nullptr);
    thread_.join();
    // Tasks posted meanwhile are dropped: their waiters see a broken promise instead of hanging.
    std::set<unsigned> pending;
    {
        std::lock_guard lock(pendingMutex_);
        pending.swap(pending_);
    }
    for (const unsigned source : pending) {
        g_source_remove(source);
    }
    g_main_loop_unref(loop_->loop);
}

void GlibLoopThread::post(Task task) {
    startOnce();
    // An idle source rather than g_main_context_invoke: the latter runs the task inside this
    // call when the caller owns the context, and a post never runs inside the call.
    auto* posted = new Posted{this, std::move(task)};
    std::lock_guard lock(pendingMutex_);
    posted->source = g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Posted*>(data);
            self->owner->finished(*self);
            self->task();
            return G_SOURCE_REMOVE;
        },
        posted, [](gpointer data) { delete static_cast<Posted*>(data); });
    pending_.insert(posted->source);
}

void GlibLoopThread::finished(const Posted& posted) {
    // Under the lock, since the poster may still be storing the source's number.
    std::lock_guard lock(pendingMutex_);
    pending_.erase(posted.source);
}

bool GlibLoopThread::isCurrent() const {
    return started_.load() && threadId_.load() == std::this_thread::get_id();
}

void GlibLoopThread::startOnce() {
    std::call_once(once_, [this] {
        loop_ = std::make_shared<Loop>();
        loop_->loop = g_main_loop_new(nullptr, FALSE);
        std::promise<void> running;
        auto ready = running.get_future();
        thread_ = std::thread([this, &running] {
            threadId_.store(std::this_thread::get_id());
            started_.store(true);
            running.set_value();
            run();
        });
        ready.wait();
    });
}

void GlibLoopThread::run() {
    if (!g_main_context_acquire(nullptr)) {
        // Another thread already iterates the default context; two loops on it would run each
        // other's windows. The tasks stay queued for that thread rather than running twice.
        SystemLog::write("Desktop", "GLib's default main context is owned by another thread");
        return;
    }
    g_main_loop_run(loop_->loop);
    g_main_context_release(nullptr);
}

}  // namespace orvex
