#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace journal::threads {

// Hands items from one thread to another with at most `capacity` of them waiting, so that a fast producer waits for
// a slow consumer instead of piling up memory. The producer closes it after its last item; the consumer abandons it
// when it wants no more, which ends the producer's wait.
template <typename Item>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity)
        : capacity_(capacity) {}

    // Waits for room; false, keeping nothing, once the queue is abandoned.
    bool push(Item item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return items_.size() < capacity_ || abandoned_; });
        if (abandoned_)
            return false;
        items_.push_back(std::move(item));
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    // Keeps `item` if there is room now; else it is dropped.
    void offer(Item item) {
        {
            const std::lock_guard lock(mutex_);
            if (items_.size() >= capacity_ || abandoned_)
                return;
            items_.push_back(std::move(item));
        }
        changed_.notify_all();
    }

    // Waits for the next item; nullopt once the queue is closed and empty, or abandoned.
    std::optional<Item> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !items_.empty() || closed_ || abandoned_; });
        return takeFront(lock);
    }

    // The next item if one waits.
    std::optional<Item> tryPop() {
        std::unique_lock lock(mutex_);
        return takeFront(lock);
    }

    // Closed, and every item taken.
    bool drained() {
        const std::lock_guard lock(mutex_);
        return (closed_ && items_.empty()) || abandoned_;
    }

    // No more items come: pop() gives those waiting, then nullopt.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    // No more items are wanted: push() gives up.
    void abandon() {
        {
            const std::lock_guard lock(mutex_);
            abandoned_ = true;
            items_.clear();
        }
        changed_.notify_all();
    }

private:
    std::optional<Item> takeFront(std::unique_lock<std::mutex>& lock) {
        if (items_.empty() || abandoned_)
            return std::nullopt;
        std::optional<Item> item(std::move(items_.front()));
        items_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return item;
    }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool closed_ = false;
    bool abandoned_ = false;
};

} // namespace journal::threads
