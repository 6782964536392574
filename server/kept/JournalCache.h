#pragma once

#include "kept/CompressedBlocks.h"
#include "kept/JournalOrder.h"
#include "kept/KeptRecords.h"
#include "kept/ServiceRowCopies.h"
#include "storage/Records.h"
#include "text/JsonWriter.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace journal::kept {

// The journal as last written, for the state of the database it was read in (storage::JournalStore::journalState),
// the orders asked of it since, and the latest changes: what the threads of the server share of the kept journal.
class JournalCache {
public:
    // Positions in KeptRecords::records in the order of a list.
    using Order = std::vector<std::uint32_t>;
    using SortOrder = storage::SortOrder<storage::ServiceColumn>;
    using SharedOrder = std::shared_ptr<const JournalOrder>;

    // A column's order, and the state of the records it was made of.
    struct ColumnOrder {
        std::string state;
        SharedOrder order;
    };

    // What one change brought: the records it touched, and the rows of those still there after it, from which the
    // orders of the state before it follow it without reading those records again.
    struct Change {
        std::string from, to;
        std::vector<storage::RecordId> changed; // ascending
        ServiceRowCopies rows;                  // ascending
    };
    using Changes = std::vector<std::shared_ptr<const Change>>;

    // Kept records being read. While it lives, the texts the records share with those brought up to date from them
    // stay as they are; whoever holds the only reading may take them (takeAlone).
    class Reading {
    public:
        Reading() = default;
        Reading(Reading&& other) noexcept;
        Reading& operator=(Reading&& other) noexcept;
        ~Reading();

        explicit operator bool() const { return records_ != nullptr; }
        const KeptRecords& operator*() const { return *records_; }
        const KeptRecords* operator->() const { return records_.get(); }

    private:
        friend class JournalCache;
        Reading(JournalCache& cache, std::shared_ptr<const KeptRecords> records);

        JournalCache* cache_ = nullptr;
        std::shared_ptr<const KeptRecords> records_;
    };

    struct Found {
        Reading records;                    // of whatever state was kept last
        std::shared_ptr<const Order> order; // when the records are of the state asked, and the order was asked before
        ColumnOrder column;                 // of the column asked, of whatever state was kept last
    };

    Found find(std::string_view state, SortOrder order);
    // Keeps `records`, unless they are too long or of the state already kept (those stay); either way a reading of
    // them.
    Reading keep(std::shared_ptr<KeptRecords> records);
    // Keeps an order of the records kept for `state`, if they still are, and the column's order it was made of.
    void keepOrder(std::string_view state, SortOrder sortOrder, Order order, ColumnOrder column = {});
    // Keeps `change` after those kept before it, if it follows them; the oldest are let go of beyond a few.
    void keepChange(std::shared_ptr<const Change> change);
    // The changes kept that lead from state `from` to state `to`, one after another; none when they do not.
    Changes changesBetween(std::string_view from, std::string_view to);
    // Ends `reading` and, when it read the kept records, lets go of them: when it was their only reading, their
    // memory is written into by the next roomForJournal(), as fresh memory costs a page fault every 4 KiB.
    void release(Reading reading);
    // The kept records `reading` reads, when it is their only reading: they are the caller's alone and kept no
    // longer. Else null, and `reading` is released.
    std::shared_ptr<KeptRecords> takeAlone(Reading reading);
    // A text to write a journal into, in the memory of the journal let go of last.
    JsonText roomForJournal();
    // The journal in the order of its numbers compressed, if kept for `state`.
    std::shared_ptr<const CompressedBlocks> compressed(std::string_view state);
    void keepCompressed(std::shared_ptr<const CompressedBlocks> blocks);

private:
    static std::pair<int, bool> orderKey(SortOrder order) { return {static_cast<int>(order.column), order.descending}; }
    Reading reading(std::shared_ptr<const KeptRecords> records);
    // Under the lock.
    void endReading(Reading& reading);
    void forgetKept();

    std::mutex mutex_;
    std::shared_ptr<KeptRecords> records_;
    std::vector<std::string> spare_; // the pieces of the journal let go of
    std::map<std::pair<int, bool>, std::shared_ptr<const Order>> orders_;
    std::map<int, ColumnOrder> columns_;                // brought up to date when next asked for
    std::deque<std::shared_ptr<const Change>> changes_; // the latest, one after another
    std::shared_ptr<const CompressedBlocks> compressed_;
};

} // namespace journal::kept
