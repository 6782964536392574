#include "kept/JournalOrder.h"

#include "kept/Tuning.h"
#include "text/RussianOrder.h"

#include <algorithm>

namespace journal::kept {
namespace {

// A number that sorts as the times do, as their ISO texts sort in the database.
std::uint64_t timeKey(const DateTime& value) {
    auto key = static_cast<std::uint64_t>(value.date.year);
    for (const int part : {value.date.month, value.date.day, value.time.hour, value.time.minute, value.time.second})
        key = key * 100 + static_cast<std::uint64_t>(part);
    return key;
}

// Whether a record is one of `ids` (ascending), asked of every entry of an order: by a bitmap over their span while
// it is not much longer than they are many, else by a binary search.
class RecordSet {
public:
    explicit RecordSet(std::span<const storage::RecordId> ids)
        : ids_(ids) {
        if (ids.empty())
            return;
        const std::uint64_t span = offset(ids.back()) + 1;
        if (span > Tuning::changedBitmapSpan * ids.size() + Tuning::changedBitmapSlack)
            return;
        bits_.resize((span + 63) / 64);
        for (const storage::RecordId id : ids)
            bits_[offset(id) / 64] |= std::uint64_t(1) << (offset(id) % 64);
    }

    bool contains(storage::RecordId id) const {
        if (ids_.empty() || id < ids_.front() || id > ids_.back())
            return false;
        if (bits_.empty())
            return std::binary_search(ids_.begin(), ids_.end(), id);
        return (bits_[offset(id) / 64] >> (offset(id) % 64) & 1) != 0;
    }

private:
    std::uint64_t offset(storage::RecordId id) const {
        return static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(ids_.front());
    }

    std::span<const storage::RecordId> ids_;
    std::vector<std::uint64_t> bits_;
};

} // namespace

using storage::RecordId;
using storage::ServiceColumn;

JournalOrder::JournalOrder(ServiceColumn column)
    : column_(column)
    , field_(storage::sortedColumn(column).field)
    , sharedText_(storage::sortedColumn(column).sharedText) {}

JournalOrder::JournalOrder(const JournalOrder& before, std::span<const RecordId> changed)
    : column_(before.column_)
    , field_(before.field_)
    , sharedText_(before.sharedText_)
    , earlierKeys_(before.earlierKeys_) {
    earlierKeys_.push_back(before.keys_);
    entries_.reserve(before.entries_.size() + changed.size()); // room for the changed ones to come back
    const RecordSet changedSet(changed);
    for (const Entry& entry : before.entries_) {
        if (!changedSet.contains(entry.id))
            entries_.push_back(entry);
        else if (isText() && !sharedText_)
            dropped_.push_back(entry);
    }
    std::sort(dropped_.begin(), dropped_.end(),
              [](const Entry& left, const Entry& right) { return left.id < right.id; });
    staleKeys_ = before.staleKeys_ + (before.entries_.size() - entries_.size());
}

JournalOrder JournalOrder::compacted() const {
    JournalOrder fresh(column_);
    fresh.entries_ = entries_;
    if (isText()) {
        // Equal keys lie side by side: each is copied once.
        const TextKey* last = nullptr;
        const TextKey* copy = nullptr;
        for (Entry& entry : fresh.entries_) {
            if (!last || (entry.text != last && entry.text->bytes != last->bytes)) {
                last = entry.text;
                copy = &fresh.keys_->own.emplace_back(*entry.text);
            }
            entry.text = copy;
        }
    }
    return fresh;
}

const JournalOrder::TextKey* JournalOrder::sharedKey(std::string_view text) {
    auto found = keys_->shared.find(std::string(text));
    if (found == keys_->shared.end())
        found = keys_->shared.emplace(text, TextKey{RussianOrder::text().sortKey(text)}).first;
    return &found->second;
}

// A change touches records for what they show besides this text (a workshop renamed touches thousands): the key
// of a text that stayed the same is used again, not made anew.
const JournalOrder::TextKey* JournalOrder::ownTextKey(RecordId id, std::string_view text) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const auto dropped = std::lower_bound(dropped_.begin(), dropped_.end(), id,
                                          [](const Entry& entry, RecordId id) { return entry.id < id; });
    if (dropped != dropped_.end() && dropped->id == id && dropped->text->hash == hash) {
        --staleKeys_;
        return dropped->text;
    }
    return &keys_->own.emplace_back(TextKey{RussianOrder::text().sortKey(text), hash});
}

void JournalOrder::add(const storage::ServiceRow& service) {
    Entry entry;
    entry.time = 0;
    entry.id = service.id;
    std::visit(
        [&](auto field) {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, storage::TextField>)
                entry.text = sharedText_ ? sharedKey(service.*field) : ownTextKey(service.id, service.*field);
            else if constexpr (std::is_same_v<Field, storage::TimeField>)
                entry.time = timeKey(service.*field);
            else if constexpr (std::is_same_v<Field, storage::OptionalTimeField>)
                entry.time = service.*field ? timeKey(*(service.*field)) : UINT64_MAX; // missing ones last going up
        },
        field_);
    added_.push_back(entry);
}

bool JournalOrder::sameKey(const Entry& left, const Entry& right) const {
    return isText() ? left.text == right.text || left.text->bytes == right.text->bytes : left.time == right.time;
}

bool JournalOrder::before(const Entry& left, const Entry& right) const {
    if (isText()) {
        if (left.text != right.text) {
            if (const int compared = left.text->bytes.compare(right.text->bytes); compared != 0)
                return compared < 0;
        }
    } else if (left.time != right.time) {
        return left.time < right.time;
    }
    return left.id < right.id;
}

void JournalOrder::sort() {
    dropped_ = {};
    const auto order = [this](const Entry& left, const Entry& right) { return before(left, right); };
    std::sort(added_.begin(), added_.end(), order);
    if (entries_.empty()) {
        entries_ = std::move(added_);
        added_ = {};
        return;
    }
    // Merged from the back into the room behind the sorted ones, each added one found by a binary search: few are
    // added to many.
    const auto keptCount = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.resize(entries_.size() + added_.size());
    auto kept = entries_.begin() + keptCount;
    auto to = entries_.end();
    for (auto added = added_.end(); added != added_.begin();) {
        --added;
        const auto place = std::upper_bound(entries_.begin(), kept, *added, order);
        to = std::move_backward(place, kept, to);
        kept = place;
        *--to = *added;
    }
    added_.clear();
    added_.shrink_to_fit();
}

void JournalOrder::visit(bool descending, const std::function<void(RecordId)>& visit) const {
    if (!descending) {
        for (const Entry& entry : entries_)
            visit(entry.id);
        return;
    }
    // Groups of equal keys from the last, each in the order of the numbers.
    for (auto end = entries_.end(); end != entries_.begin();) {
        auto begin = end - 1;
        while (begin != entries_.begin() && sameKey(*(begin - 1), *begin))
            --begin;
        for (auto entry = begin; entry != end; ++entry)
            visit(entry->id);
        end = begin;
    }
}

} // namespace journal::kept
