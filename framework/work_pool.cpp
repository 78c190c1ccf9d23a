/*
 * Runs queued work on detached threads that are started on demand, with one mutex guarding the
 * queue and the thread counts. start() queues the work, then wakes an idle thread, starts a new
 * one or leaves the work for a busy thread; worker_loop takes it from the front and runs it
 * unlocked. Pool and threads share the state through a shared pointer, so it outlives the pool
 * while a thread still runs.
 */
#include "framework/work_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace norvanta::framework {

struct WorkPool::Shared {
    mutable std::mutex mutex;
    std::condition_variable work_ready;
    mutable std::condition_variable became_idle;
    std::deque<std::function<void()>> queue;
    int threads = 0;       // started and not yet ended
    int idle_threads = 0;  // of those, waiting for work
    int running = 0;       // work being run
    int max_threads = 1;
    std::chrono::milliseconds idle_expiry{0};
    bool closed = false;
};

namespace {

using Shared = WorkPool::Shared;

// The lock is a local, so it is released before the parameter drops what may be the last reference
// to the mutex.
void worker_loop(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        while (shared->queue.empty() && !shared->closed) {
            ++shared->idle_threads;
            bool woken = true;
            if (shared->idle_expiry.count() > 0)
                woken = shared->work_ready.wait_for(lock, shared->idle_expiry,
                                                    [&] { return !shared->queue.empty() || shared->closed; });
            else shared->work_ready.wait(lock, [&] { return !shared->queue.empty() || shared->closed; });
            --shared->idle_threads;
            if (!woken) break;
        }
        if (shared->queue.empty()) break;
        std::function<void()> work = std::move(shared->queue.front());
        shared->queue.pop_front();
        // Raised under the same lock as the pop, so idle() cannot see an empty queue and no
        // running work in between.
        ++shared->running;
        lock.unlock();
        work();
        work = nullptr;  // what the work holds goes before it counts as done
        lock.lock();
        --shared->running;
        if (shared->queue.empty() && shared->running == 0) shared->became_idle.notify_all();
    }
    --shared->threads;
}

void* thread_entry(void* arg) {
    std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(arg));
    worker_loop(std::move(*shared));
    return nullptr;
}

// Starts a detached worker thread; the system's refusal as text.
Status start_worker(const std::shared_ptr<Shared>& shared) {
    auto* arg = new std::shared_ptr<Shared>(shared);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_entry, arg);
    pthread_attr_destroy(&attr);
    if (rc == 0) return ok_status();
    delete arg;
    return fail(std::string("the system refused a new thread: ") + std::strerror(rc));
}

}  // namespace

WorkPool::WorkPool(int max_threads, std::chrono::milliseconds idle_expiry) : shared_(std::make_shared<Shared>()) {
    // Zero or less becomes 1: with no thread allowed, queued work would wait forever.
    shared_->max_threads = std::max(1, max_threads);
    shared_->idle_expiry = idle_expiry;
}

WorkPool::~WorkPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard guard(shared_->mutex);
        shared_->closed = true;
        dropped.swap(shared_->queue);
        shared_->work_ready.notify_all();
        shared_->became_idle.notify_all();
    }
    // Dropped outside the lock: what the work holds may answer a caller.
}

Status WorkPool::start(std::function<void()> work) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->closed) return fail("the worker pool has ended");
    shared_->queue.push_back(std::move(work));
    // A woken thread still counts as idle until it gets the lock, so the whole queue is compared,
    // not just the new work. With 2 idle threads, two quick starts wake one each; a third finds 3
    // > 2 and needs another thread.
    const int waiting = int(shared_->queue.size());
    if (waiting <= shared_->idle_threads) {
        shared_->work_ready.notify_one();
        return ok_status();
    }
    if (shared_->threads >= shared_->max_threads) return ok_status();  // the next free thread takes it
    // The lock is still held, so the new thread blocks until its count has been raised and cannot
    // lower it first.
    Status started = start_worker(shared_);
    if (!started) {
        // Still the last entry, as the lock was not released since the push; moved out so that it
        // is destroyed after the unlock.
        std::function<void()> refused = std::move(shared_->queue.back());
        shared_->queue.pop_back();
        lock.unlock();
        return started;
    }
    ++shared_->threads;
    return ok_status();
}

bool WorkPool::idle() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->queue.empty() && shared_->running == 0;
}

bool WorkPool::wait_for_idle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->became_idle.wait_for(lock, timeout,
                                         [&] { return shared_->queue.empty() && shared_->running == 0; });
}

int WorkPool::max_threads() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->max_threads;
}

// Takes effect at the next start(): raising it starts no thread for work already queued, and
// lowering it ends none.
void WorkPool::set_max_threads(int max_threads) {
    std::lock_guard guard(shared_->mutex);
    shared_->max_threads = std::max(1, max_threads);
}

}  // namespace norvanta::framework
