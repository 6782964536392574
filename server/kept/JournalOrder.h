#pragma once

#include "storage/ServiceRow.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace journal::kept {

// The records of the journal in the order of one column (Russian order for text, missing finish times last going up
// and first going down), equal keys in the order of the numbers both ways. Made from the rows once, it is kept with
// the journal and brought up to date after a change by the changed records alone.
class JournalOrder {
public:
    explicit JournalOrder(storage::ServiceColumn column);
    // The order of `before` without the records of `changed` (ascending), which are added again as they are now.
    JournalOrder(const JournalOrder& before, std::span<const storage::RecordId> changed);

    storage::ServiceColumn column() const { return column_; }
    // Adds a record, in any order of the numbers; sort() puts the ones added in their places.
    void add(const storage::ServiceRow& service);
    void sort();
    std::size_t size() const { return entries_.size(); }
    // How many orders before this one it was brought up to date from, each holding keys of its own, and how many
    // of their keys are of records changed since (a description's key is used again while its text stays).
    std::size_t generations() const { return earlierKeys_.size(); }
    std::size_t staleKeys() const { return staleKeys_; }
    // The same order with its keys copied into one store of its own, without the stale ones.
    JournalOrder compacted() const;
    // The record numbers in the order, going up or down.
    void visit(bool descending, const std::function<void(storage::RecordId)>& visit) const;

private:
    struct TextKey {
        std::string bytes;      // the collation's sort key
        std::uint64_t hash = 0; // of the text it was made of, for a text of the record's own
    };
    // 16 bytes: a journal's every order is kept.
    struct Entry {
        union {
            std::uint64_t time;  // for times; missing ones the greatest
            const TextKey* text; // for text
        };
        storage::RecordId id = 0;
    };
    // The keys of text, shared by the orders brought up to date from this one.
    struct TextKeys {
        std::unordered_map<std::string, TextKey> shared; // titles repeat: one key each
        std::deque<TextKey> own;                         // stays in place as it grows
    };

    bool isText() const { return std::holds_alternative<storage::TextField>(field_); }
    bool before(const Entry& left, const Entry& right) const;
    bool sameKey(const Entry& left, const Entry& right) const;
    // The key of a text many records show, such as a machine's title, or of a record's own, such as its description.
    const TextKey* sharedKey(std::string_view text);
    const TextKey* ownTextKey(storage::RecordId id, std::string_view text);

    storage::ServiceColumn column_;
    storage::ServiceField field_;
    bool sharedText_;
    std::vector<Entry> entries_; // in the order going up
    std::vector<Entry> added_;   // since the last sort()
    std::vector<Entry> dropped_; // of the changed records until the next sort(), by number: keys to use again
    std::vector<std::shared_ptr<const TextKeys>> earlierKeys_; // of the orders it was brought up to date from
    std::size_t staleKeys_ = 0;
    std::shared_ptr<TextKeys> keys_ = std::make_shared<TextKeys>();
};

} // namespace journal::kept
