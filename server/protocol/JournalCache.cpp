/*
 * Holds one journal answer already written, as byte slices of shared texts indexed by record, for
 * a single database state, with the list orders sorted for that state, per-column sort keys and a
 * short chain of recent changes. A reader calls find() and stores what it had to build through
 * keep() and keepOrder(). A writer builds the next state's records with Records::updated() and
 * records the step with keepChange(). release() passes the kept text pieces to the next
 * newRecords(), and compacted() reuses them while copying; every member is touched only under
 * mutex_.
 */
#include "protocol/JournalCache.h"

#include <algorithm>
#include <numeric>

namespace journal::protocol {

// Counts every text held, including bytes no record uses any longer; texts emptied by updated()
// add nothing.
std::size_t JournalCache::Records::textBytes() const {
    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text->size();
    return bytes;
}

// Merges two ascending id lists in one pass: old ids found in `changed` are dropped, and rewritten
// ones go in before the first larger old id. Example: old 1, 3, 5 with changed {3, 4} and
// rewritten 3, 4 gives 1, new 3, new 4, 5; a changed id absent from `rewritten` is a deleted
// record and vanishes.
std::shared_ptr<JournalCache::Records> JournalCache::Records::updated(std::string state,
                                                                      std::span<const storage::RecordId> changed,
                                                                      std::shared_ptr<JsonText> text,
                                                                      std::vector<Record> rewritten) const {
    auto next = std::make_shared<Records>();
    next->state = std::move(state);
    next->texts = texts;
    next->texts.push_back(std::move(text));
    // The old count is the new text's index in next->texts after the push.
    const auto textIndex = static_cast<std::uint32_t>(texts.size());
    for (Record& record : rewritten)
        record.text = textIndex;
    next->records.reserve(records.size() + rewritten.size());
    auto changedId = changed.begin();
    auto fresh = rewritten.begin();
    for (const Record& record : records) {
        while (fresh != rewritten.end() && fresh->id < record.id)
            next->records.push_back(*fresh++);
        while (changedId != changed.end() && *changedId < record.id)
            ++changedId;
        if (changedId == changed.end() || *changedId != record.id)
            next->records.push_back(record);
    }
    next->records.insert(next->records.end(), fresh, rewritten.end());
    // A text no record uses any longer is let go of; the others' unused bytes are counted.
    std::vector<std::size_t> usedBytes(next->texts.size());
    for (const Record& record : next->records)
        usedBytes[record.text] += record.length;
    for (std::size_t index = 0; index < next->texts.size(); ++index) {
        // The slot is emptied, not erased, so every record's text index stays valid; the text's
        // memory goes once no other Records shares it. staleBytes is recounted from zero for each
        // new Records.
        if (usedBytes[index] == 0)
            next->texts[index] = std::make_shared<JsonText>();
        else
            next->staleBytes += next->texts[index]->size() - usedBytes[index];
    }
    return next;
}

// Records and keys come back whatever their state, so the caller compares state itself; only the
// order is filtered, as its positions index one Records.
JournalCache::Found JournalCache::find(std::string_view state, SortOrder order) {
    const std::lock_guard lock(mutex_);
    Found found{records_, nullptr, {}};
    if (const auto keys = keys_.find(static_cast<int>(order.column)); keys != keys_.end())
        found.keys = keys->second;
    if (records_ && records_->state == state) {
        if (const auto kept = orders_.find(orderKey(order)); kept != orders_.end())
            found.order = kept->second;
    }
    return found;
}

void JournalCache::keep(std::shared_ptr<const Records> records) {
    // Checked before locking, as it reads only the argument.
    if (records->textBytes() > keptBytes)
        return;
    const std::lock_guard lock(mutex_);
    // The object already kept for this state stays, so orders made against it remain usable;
    // replacing it clears them.
    if (records_ && records_->state == records->state)
        return;
    records_ = std::move(records);
    orders_.clear();
}

void JournalCache::keepOrder(std::string_view state, SortOrder sortOrder, Order order, KeptKeys keys) {
    auto kept = std::make_shared<const Order>(std::move(order));
    const std::lock_guard lock(mutex_);
    if (keys.keys)
        keys_[static_cast<int>(sortOrder.column)] = std::move(keys);
    if (records_ && records_->state == state)
        orders_[orderKey(sortOrder)] = std::move(kept);
}

void JournalCache::keepChange(std::shared_ptr<const Change> change) {
    // Enough for the orders of a few saves back, in an eighth of the memory of the journal kept.
    constexpr std::size_t keptChanges = 4;
    constexpr std::size_t fewBytes = 1 << 20;
    const std::lock_guard lock(mutex_);
    // Example: a 64 MiB journal kept allows 8 MiB of change rows; with none kept, or one under 8
    // MiB, the 1 MiB floor applies.
    const std::size_t keptChangeBytes = std::max(records_ ? records_->textBytes() / 8 : 0, fewBytes);
    // A change not starting where the last ended breaks the chain, so the older ones could never
    // lead into it.
    if (!changes_.empty() && changes_.back()->to != change->from)
        changes_.clear();
    changes_.push_back(std::move(change));
    std::size_t bytes = 0;
    for (const auto& kept : changes_)
        bytes += kept->rows.bytes();
    // Trims from the oldest end; a single change larger than the budget is dropped too, leaving
    // none.
    while (!changes_.empty() && (changes_.size() > keptChanges || bytes > keptChangeBytes)) {
        bytes -= changes_.front()->rows.bytes();
        changes_.pop_front();
    }
}

JournalCache::Changes JournalCache::changesBetween(std::string_view from, std::string_view to) {
    const std::lock_guard lock(mutex_);
    // keepChange() keeps the deque contiguous, so the tail from the first change starting at
    // `from` leads straight to `to`. Example: kept A→B, B→C, C→D, asked B to D, gives B→C and C→D.
    if (changes_.empty() || changes_.back()->to != to)
        return {};
    for (auto first = changes_.begin(); first != changes_.end(); ++first) {
        if ((*first)->from == from)
            return Changes(first, changes_.end());
    }
    return {};
}

void JournalCache::release(std::shared_ptr<const Records>& records) {
    const std::lock_guard lock(mutex_);
    const bool kept = records && records == records_;
    records.reset();
    if (!kept)
        return;
    if (records_.use_count() == 1) { // only copies handed out under the lock share it
        // Earlier spare pieces go; only texts no other Records shares give up their pieces.
        spare_.clear();
        for (const auto& text : records_->texts) {
            if (text.use_count() == 1) {
                auto pieces = std::move(*text).takePieces();
                spare_.insert(spare_.end(), std::make_move_iterator(pieces.begin()),
                              std::make_move_iterator(pieces.end()));
            }
        }
    }
    // The journal leaves the cache even while other readers hold it; their copies free it later.
    records_.reset();
    orders_.clear();
}

namespace {

// `records`, nobody else's, copied into one text. They are gone through in the order in which the journal written
// whole holds them (that of the numbers, or its reverse for a journal first asked going down), so that each piece of
// it is handed to the copy once the copy has passed it.
std::shared_ptr<JournalCache::Records> copiedIntoOne(const JournalCache::Records& records) {
    const auto& from = records.records;
    std::vector<std::size_t> inWholeOrder(from.size());
    std::iota(inWholeOrder.begin(), inWholeOrder.end(), 0);
    const auto inWhole = [&](std::size_t at) { return from[at].text == 0; };
    const auto first = std::find_if(inWholeOrder.begin(), inWholeOrder.end(), inWhole);
    const auto last = std::find_if(inWholeOrder.rbegin(), inWholeOrder.rend(), inWhole);
    // Records in text 0 lie in one direction there; if the first in id order begins later than the
    // last, the journal was written descending and the walk is reversed.
    if (first != inWholeOrder.end() && from[*first].begin > from[*last].begin)
        std::reverse(inWholeOrder.begin(), inWholeOrder.end());
    std::size_t passed = 0;
    // Pieces may be handed back only if each whole-text record, in this order, begins at or after
    // the end of the one before, so none reads bytes already given away.
    const bool passesOnce = std::all_of(inWholeOrder.begin(), inWholeOrder.end(), [&](std::size_t at) {
        if (!inWhole(at))
            return true;
        const bool after = from[at].begin >= passed;
        passed = from[at].begin + from[at].length;
        return after;
    });

    auto fresh = std::make_shared<JournalCache::Records>();
    fresh->state = records.state;
    fresh->records.resize(from.size());
    JsonText& text = *fresh->texts.front();
    JsonText& wholeText = *records.texts.front();
    for (const std::size_t at : inWholeOrder) {
        const JournalCache::Record& record = from[at];
        const std::size_t begin = text.size();
        text.appendSlice(*records.texts[record.text], record.begin, record.begin + record.length);
        fresh->records[at] = JournalCache::Record::written(record.id, begin, text.size());
        if (passesOnce && inWhole(at))
            text.reuse(wholeText.takePiecesBefore(record.begin));
    }
    return fresh;
}

} // namespace

std::shared_ptr<JournalCache::Records> JournalCache::compacted(std::shared_ptr<const Records>& records) {
    std::shared_ptr<const Records> alone;
    {
        const std::lock_guard lock(mutex_);
        // Only copies handed out under the lock share them: none is after this.
        if (records && records == records_ && records_.use_count() == 2 &&
            std::all_of(records->texts.begin(), records->texts.end(),
                        [](const auto& text) { return text.use_count() == 1; })) {
            alone = std::move(records);
            records_.reset();
            orders_.clear();
        }
    }
    if (!alone) {
        release(records);
        return nullptr;
    }
    return copiedIntoOne(*alone);
}

std::shared_ptr<JournalCache::Records> JournalCache::newRecords() {
    auto records = std::make_shared<Records>();
    const std::lock_guard lock(mutex_);
    // Cleared because a moved-from vector is left in an unspecified state.
    records->texts.front()->reuse(std::move(spare_));
    spare_.clear();
    return records;
}

} // namespace journal::protocol
