#include "kept/ServiceRowRelay.h"

#include "kept/ServiceRowCopies.h"
#include "kept/Tuning.h"
#include "threads/BoundedQueue.h"

#include <exception>
#include <memory>
#include <thread>

namespace journal::kept {
namespace {

using storage::ServiceRow;

// Unwinds the reading once the writing stopped.
struct WritingStopped {};

class Relay {
public:
    explicit Relay(const ServiceRowVisitor& write)
        : writer_([this, &write] { writeAll(write); }) {
        for (std::size_t i = 0; i < Tuning::relayBatches; ++i)
            free_.push(std::make_unique<ServiceRowCopies>());
    }

    ~Relay() {
        if (writer_.joinable())
            stopWriting();
    }

    void add(const ServiceRow& row) {
        if (!filling_) {
            auto free = free_.pop();
            if (!free)
                throw WritingStopped();
            filling_ = std::move(*free);
        }
        filling_->add(row);
        if (filling_->size() == Tuning::relayBatchRows)
            ready_.push(std::move(filling_));
    }

    // Hands over the last rows and waits until they were written; the writing's failure comes out of here.
    void finish() {
        if (filling_ && !filling_->empty())
            ready_.push(std::move(filling_));
        stopWriting();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    using Batch = std::unique_ptr<ServiceRowCopies>;

    // Tells the writer that no more rows come and waits until it wrote those it has.
    void stopWriting() {
        ready_.close();
        writer_.join();
    }

    void writeAll(const ServiceRowVisitor& write) {
        try {
            while (auto batch = ready_.pop()) {
                (*batch)->visit(write);
                (*batch)->clear();
                free_.push(std::move(*batch));
            }
        } catch (...) {
            failure_ = std::current_exception(); // read after the join
            free_.close();
        }
    }

    // Every batch is in one of them or being filled or written: neither ever waits for room.
    threads::BoundedQueue<Batch> free_{Tuning::relayBatches};
    threads::BoundedQueue<Batch> ready_{Tuning::relayBatches};
    Batch filling_;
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
    relay.finish();
    if (readFailure)
        std::rethrow_exception(readFailure);
}

} // namespace journal::kept
