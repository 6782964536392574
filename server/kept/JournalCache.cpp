/*
 * Keeps one snapshot of the journal's records, read at one database state, behind one mutex.
 * Alongside it are its sort orders, per-column orders, a chain of recent changes and its
 * compressed blocks. Each Reading pins a snapshot by counting itself among its readers. release
 * and takeAlone use that count to decide whether the texts may be recycled or the records handed
 * out whole. keep replaces the snapshot with records of a new state and drops the orders kept for
 * the old one.
 */
#include "kept/JournalCache.h"

#include "kept/Tuning.h"

#include <algorithm>

namespace journal::kept {

JournalCache::Reading::Reading(JournalCache& cache, std::shared_ptr<const KeptRecords> records)
    : cache_(&cache)
    , records_(std::move(records)) {}

JournalCache::Reading::Reading(Reading&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr))
    , records_(std::move(other.records_)) {}

JournalCache::Reading& JournalCache::Reading::operator=(Reading&& other) noexcept {
    if (this != &other) {
        // The old reading moves into a temporary whose destructor ends it, taking mutex_, when the
        // block closes; so this must not run with mutex_ held.
        Reading ended(std::move(*this));
        cache_ = std::exchange(other.cache_, nullptr);
        records_ = std::move(other.records_);
    }
    return *this;
}

JournalCache::Reading::~Reading() {
    // A moved-from or empty Reading counts for nothing.
    if (!cache_)
        return;
    const std::lock_guard lock(cache_->mutex_);
    cache_->endReading(*this);
}

// Callers hold mutex_, so the readers count changes only under it; a null snapshot gives an empty
// Reading that ends nothing.
JournalCache::Reading JournalCache::reading(std::shared_ptr<const KeptRecords> records) {
    if (!records)
        return {};
    ++records->readers->count;
    return {*this, std::move(records)};
}

// Needs mutex_ held. Clearing cache_ makes the Reading's destructor do nothing, so release and
// takeAlone can end it under the lock without locking twice.
void JournalCache::endReading(Reading& reading) {
    if (!reading.cache_)
        return;
    --reading.records_->readers->count;
    reading.records_.reset();
    reading.cache_ = nullptr;
}

void JournalCache::forgetKept() {
    records_.reset();
    orders_.clear();
}

JournalCache::Found JournalCache::find(std::string_view state, SortOrder order) {
    const std::lock_guard lock(mutex_);
    // The column order is given at any state; the whole order only when the kept records are of
    // `state`.
    Found found{reading(records_), nullptr, {}};
    if (const auto column = columns_.find(static_cast<int>(order.column)); column != columns_.end())
        found.column = column->second;
    if (records_ && records_->state == state) {
        if (const auto kept = orders_.find(orderKey(order)); kept != orders_.end())
            found.order = kept->second;
    }
    return found;
}

JournalCache::Reading JournalCache::keep(std::shared_ptr<KeptRecords> records) {
    // Records over the limit, or of the state already kept, are not kept, but the caller still
    // gets a Reading of them.
    const bool tooLong = records->textBytes() > Tuning::mostKeptBytes;
    const std::lock_guard lock(mutex_);
    if (!tooLong && !(records_ && records_->state == records->state)) {
        records_ = records;
        orders_.clear();
    }
    return reading(std::move(records));
}

void JournalCache::keepOrder(std::string_view state, SortOrder sortOrder, Order order, ColumnOrder column) {
    auto kept = std::make_shared<const Order>(std::move(order));
    const std::lock_guard lock(mutex_);
    if (column.order)
        columns_[static_cast<int>(sortOrder.column)] = std::move(column);
    if (records_ && records_->state == state)
        orders_[orderKey(sortOrder)] = std::move(kept);
}

void JournalCache::keepChange(std::shared_ptr<const Change> change) {
    const std::lock_guard lock(mutex_);
    // The budget follows the kept records' size, never below Tuning::fewChangeBytes.
    const std::size_t keptChangeBytes =
        std::max(records_ ? records_->textBytes() / Tuning::changeMemoryShare : 0, Tuning::fewChangeBytes);
    // A change that does not start where the last one ended breaks the chain, so the older ones
    // are dropped.
    if (!changes_.empty() && changes_.back()->to != change->from)
        changes_.clear();
    changes_.push_back(std::move(change));
    std::size_t bytes = 0;
    for (const auto& kept : changes_)
        bytes += kept->rows.bytes();
    // Oldest go first; a single change above the budget is dropped too, leaving none.
    while (!changes_.empty() && (changes_.size() > Tuning::keptChanges || bytes > keptChangeBytes)) {
        bytes -= changes_.front()->rows.bytes();
        changes_.pop_front();
    }
}

JournalCache::Changes JournalCache::changesBetween(std::string_view from, std::string_view to) {
    const std::lock_guard lock(mutex_);
    // Only a chain ending at `to` serves; it is returned from the first change starting at `from`
    // through the last.
    if (changes_.empty() || changes_.back()->to != to)
        return {};
    for (auto first = changes_.begin(); first != changes_.end(); ++first) {
        if ((*first)->from == from)
            return Changes(first, changes_.end());
    }
    return {};
}

void JournalCache::release(Reading reading) {
    const std::lock_guard lock(mutex_);
    if (reading.records_ && reading.records_ == records_) {
        // As the only reader, its texts' pieces are no longer in use and are saved for
        // roomForJournal; with other readers they are left alone.
        if (records_->readers->count == 1) {
            spare_.clear();
            for (const auto& text : records_->texts) {
                auto pieces = std::move(*text).takePieces();
                spare_.insert(spare_.end(), std::make_move_iterator(pieces.begin()),
                              std::make_move_iterator(pieces.end()));
            }
        }
        forgetKept();
        compressed_.reset(); // the journal is read afresh
    }
    endReading(reading);
}

std::shared_ptr<KeptRecords> JournalCache::takeAlone(Reading reading) {
    {
        const std::lock_guard lock(mutex_);
        // Handed out only to the sole reader of the kept records; otherwise the kept records are
        // dropped as in release and nullptr is returned.
        if (reading.records_ && reading.records_ == records_ && records_->readers->count == 1) {
            std::shared_ptr<KeptRecords> alone = std::move(records_);
            forgetKept();
            endReading(reading);
            return alone;
        }
    }
    release(std::move(reading));
    return nullptr;
}

std::shared_ptr<const CompressedBlocks> JournalCache::compressed(std::string_view state) {
    const std::lock_guard lock(mutex_);
    // Blocks of another state are not returned.
    return compressed_ && compressed_->state() == state ? compressed_ : nullptr;
}

void JournalCache::keepCompressed(std::shared_ptr<const CompressedBlocks> blocks) {
    const std::lock_guard lock(mutex_);
    compressed_ = std::move(blocks);
}

JsonText JournalCache::roomForJournal() {
    JsonText text;
    const std::lock_guard lock(mutex_);
    text.reuse(std::move(spare_));
    // Cleared because a moved-from vector's contents are not specified.
    spare_.clear();
    return text;
}

} // namespace journal::kept
