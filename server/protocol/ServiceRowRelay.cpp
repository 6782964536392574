/*
 * Moves journal rows from a reading callback to a writing callback on a second thread, so reading
 * the next rows overlaps with writing the last ones. The reader copies rows into batches of
 * batchRows taken from a pool of four and hands each full batch to the writer thread. The writer
 * writes, clears and returns each batch, so memory stays bounded by the pool. One mutex and one
 * condition variable guard both queues, the end flag and the writer's failure.
 */
#include "protocol/ServiceRowRelay.h"

#include "protocol/ServiceRowCopies.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace journal::protocol {
namespace {

using storage::ServiceRow;

// Unwinds the reading once the writing stopped.
struct WritingStopped {};

class Relay {
public:
    static constexpr std::size_t batches = 4;
    static constexpr std::size_t batchRows = 512;

    // All other members are declared before writer_, so they exist before the thread starts.
    explicit Relay(const ServiceRowVisitor& write)
        : free_(emptyBatches())
        , writer_([this, &write] { writeAll(write); }) {}

    // Joins the writer when finish did not, since destroying a joinable thread terminates the
    // program.
    ~Relay() {
        if (writer_.joinable())
            stopWriting();
    }

    void add(const ServiceRow& row) {
        if (!filling_)
            filling_ = take(free_, true);
        filling_->add(row);
        if (filling_->size() == batchRows)
            hand(std::move(filling_));
    }

    // Hands over the last rows and waits until they were written; the writing's failure comes out of here.
    void finish() {
        if (filling_ && !filling_->empty())
            hand(std::move(filling_));
        stopWriting();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    using BatchPointer = std::unique_ptr<ServiceRowCopies>;

    // Tells the writer that no more rows come and waits until it wrote those it has.
    void stopWriting() {
        {
            const std::lock_guard lock(mutex_);
            read_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }

    static std::deque<BatchPointer> emptyBatches() {
        std::deque<BatchPointer> made;
        for (std::size_t i = 0; i < batches; ++i)
            made.push_back(std::make_unique<ServiceRowCopies>());
        return made;
    }

    // The next batch of `from`, waiting for one; the reader gives up once the writing stopped.
    BatchPointer take(std::deque<BatchPointer>& from, bool forReading) {
        std::unique_lock lock(mutex_);
        // The writer waits for a full batch or the end flag; the reader waits for a free batch or
        // a writer failure. Once the writer has failed, no batch returns to the pool, so without
        // that check the reader would wait forever.
        changed_.wait(lock, [&] { return !from.empty() || (forReading ? failure_ != nullptr : read_); });
        // Reached only when from is empty, so the writer has drained every ready batch before it
        // returns nullptr.
        if (from.empty()) {
            if (forReading)
                throw WritingStopped();
            return nullptr;
        }
        BatchPointer batch = std::move(from.front());
        from.pop_front();
        return batch;
    }

    void put(std::deque<BatchPointer>& into, BatchPointer batch) {
        {
            const std::lock_guard lock(mutex_);
            into.push_back(std::move(batch));
        }
        changed_.notify_all();
    }

    void hand(BatchPointer batch) { put(ready_, std::move(batch)); }

    void writeAll(const ServiceRowVisitor& write) {
        try {
            while (BatchPointer batch = take(ready_, false)) {
                batch->visit(write);
                batch->clear();
                put(free_, std::move(batch));
            }
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<BatchPointer> free_;
    std::deque<BatchPointer> ready_;
    BatchPointer filling_;
    bool read_ = false;
    std::exception_ptr failure_;
    std::thread writer_;
};

} // namespace

void relayServiceRows(const std::function<void(const ServiceRowVisitor&)>& read, const ServiceRowVisitor& write) {
    Relay relay(write);
    std::exception_ptr readFailure;
    try {
        read([&relay](const ServiceRow& row) { relay.add(row); });
    } catch (const WritingStopped&) {
    } catch (...) {
        readFailure = std::current_exception();
    }
    // Called even after a read failure so that the writer thread is joined. A writer failure
    // thrown from here takes precedence over the reader's.
    relay.finish();
    if (readFailure)
        std::rethrow_exception(readFailure);
}

} // namespace journal::protocol
