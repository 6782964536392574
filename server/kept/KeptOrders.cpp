/*
 * Turns a journal order into positions within the kept records and writes the kept records' texts
 * out in such an order. numberOrder gives the positions for the records' own number order.
 * positionsIn maps each id that a column order visits to its index in the records through
 * RecordPositions, which throws when an id is absent, so a column and records from different
 * states are refused. copyOut then reads records.records by those positions and prefetches ahead,
 * so that the scattered reads overlap.
 */
#include "kept/KeptOrders.h"

#include "kept/Tuning.h"
#include "storage/SqlConnection.h"

#include <algorithm>
#include <numeric>

namespace journal::kept {
namespace {

using storage::RecordId;

// Where each record stands in records kept in the order of their numbers: by a table over the span of the numbers
// while it is not much longer than the records (only deleted records leave gaps), else by a binary search.
class RecordPositions {
public:
    explicit RecordPositions(const std::vector<KeptRecord>& records)
        : records_(records) {
        if (records.empty())
            return;
        first_ = records.front().id;
        const auto span = static_cast<std::uint64_t>(records.back().id) - static_cast<std::uint64_t>(first_) + 1;
        // Example: 1,000 records numbered 1 to 5,000 span 5,000, which is within 4 × 1,000 + 1,024
        // = 5,024, so the table is built. A span of 6,000 leaves table_ empty, and of() then
        // searches.
        if (span > Tuning::positionTableSpan * records.size() + Tuning::positionTableSlack)
            return;
        table_.assign(span, absent);
        for (std::uint32_t position = 0; position < records.size(); ++position)
            table_[static_cast<std::size_t>(records[position].id - first_)] = position;
    }

    std::uint32_t of(RecordId id) const {
        if (!table_.empty()) {
            const auto offset = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(first_);
            // A number outside the span, or one in a gap that a deleted record left, falls through
            // to the throw.
            if (id >= first_ && offset < table_.size() && table_[offset] != absent)
                return table_[offset];
        } else {
            const auto found = std::lower_bound(records_.begin(), records_.end(), id,
                                                [](const KeptRecord& record, RecordId id) { return record.id < id; });
            if (found != records_.end() && found->id == id)
                return static_cast<std::uint32_t>(found - records_.begin());
        }
        throw storage::StorageError("the journal changed without a new state");
    }

private:
    static constexpr std::uint32_t absent = UINT32_MAX;
    const std::vector<KeptRecord>& records_;
    RecordId first_ = 0;
    std::vector<std::uint32_t> table_; // by number less the first; absent where none
};

} // namespace

JournalCache::Order numberOrder(std::size_t count, bool descending) {
    JournalCache::Order order(count);
    std::iota(order.begin(), order.end(), 0);
    if (descending)
        std::reverse(order.begin(), order.end());
    return order;
}

JournalCache::Order positionsIn(const JournalOrder& column, const std::vector<KeptRecord>& records, bool descending) {
    // Every record must appear in the column exactly once, so differing counts mean the two come
    // from different states.
    if (column.size() != records.size())
        throw storage::StorageError("the journal changed without a new state");
    const RecordPositions positionOf(records);
    JournalCache::Order positions;
    positions.reserve(column.size());
    column.visit(descending, [&](RecordId id) { positions.push_back(positionOf.of(id)); });
    return positions;
}

void copyOut(JsonWriter& out, const KeptRecords& records, const JournalCache::Order& order) {
    constexpr std::size_t ahead = Tuning::prefetchRecords;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Record entries are fetched twice as far ahead as their texts, so each text's place is
        // already in cache when the text is prefetched. With prefetchRecords at 16, that is 32 and
        // 16 records ahead.
        if (i + 2 * ahead < order.size())
            __builtin_prefetch(&records.records[order[i + 2 * ahead]]);
        if (i + ahead < order.size())
            records.prefetch(records.records[order[i + ahead]]);
        out.written(records.bytesOf(records.records[order[i]]));
    }
}

} // namespace journal::kept
