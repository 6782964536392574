/*
 * Builds and rebuilds the kept journal: records in number order, each pointing into one of several
 * shared texts. written starts from one whole text. updated merges a change's rewritten records
 * into a new KeptRecords that shares the older texts, lets go of texts no record uses and counts
 * stale bytes. copiedIntoOne folds every text into a fresh one and hands the whole text's pieces
 * back for reuse once it has passed them.
 */
#include "kept/KeptRecords.h"

#include <algorithm>
#include <numeric>

namespace journal::kept {

std::shared_ptr<KeptRecords> KeptRecords::written(std::string state, KeptText text, std::vector<KeptRecord> records) {
    auto written = std::make_shared<KeptRecords>();
    written->state = std::move(state);
    written->texts.push_back(std::make_shared<KeptText>(std::move(text)));
    written->records = std::move(records);
    return written;
}

std::size_t KeptRecords::textBytes() const {
    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text->bytes();
    return bytes;
}

std::shared_ptr<KeptRecords> KeptRecords::updated(std::string state, std::span<const storage::RecordId> changed,
                                                  KeptText text, std::vector<KeptRecord> rewritten) const {
    auto next = std::make_shared<KeptRecords>();
    next->state = std::move(state);
    next->readers = readers;
    next->texts = texts;
    next->texts.push_back(std::make_shared<KeptText>(std::move(text)));
    // The new text goes after the existing ones, so its index is the old count: with 3 texts, the
    // rewritten records point at index 3.
    const auto textIndex = static_cast<std::uint32_t>(texts.size());
    for (KeptRecord& record : rewritten)
        record.text = textIndex;
    next->records.reserve(records.size() + rewritten.size());
    auto changedId = changed.begin();
    auto fresh = rewritten.begin();
    // This is a merge of three ascending lists. Rewritten records with smaller numbers go first,
    // and an old record listed in changed is dropped, since its new row, if it has one, comes from
    // rewritten. The other old records are kept.
    for (const KeptRecord& record : records) {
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
    for (const KeptRecord& record : next->records)
        usedBytes[record.text] += record.place.length;
    for (std::size_t index = 0; index < next->texts.size(); ++index) {
        if (usedBytes[index] == 0)
            next->texts[index] = std::make_shared<KeptText>();
        else
            next->staleBytes += next->texts[index]->bytes() - usedBytes[index];
    }
    return next;
}

namespace {

// Where a record's text begins within the text it was written into, as a number that grows as the text does.
std::uint64_t positionOf(TextPlace place) {
    // The piece goes in the high 32 bits and the offset in the low, so the numbers compare by
    // piece first and then by offset.
    return std::uint64_t(place.piece) << 32 | place.offset;
}

} // namespace

std::shared_ptr<KeptRecords> KeptRecords::copiedIntoOne() && {
    std::vector<std::size_t> inWholeOrder(records.size());
    std::iota(inWholeOrder.begin(), inWholeOrder.end(), 0);
    const auto inWhole = [&](std::size_t at) { return records[at].text == 0; };
    const auto first = std::find_if(inWholeOrder.begin(), inWholeOrder.end(), inWhole);
    const auto last = std::find_if(inWholeOrder.rbegin(), inWholeOrder.rend(), inWhole);
    // If the whole text's first record in number order lies after its last, the text was written
    // going down, so the records are gone through in reverse.
    if (first != inWholeOrder.end() && positionOf(records[*first].place) > positionOf(records[*last].place))
        std::reverse(inWholeOrder.begin(), inWholeOrder.end());
    std::uint64_t passed = 0;
    // This holds only if, in that order, each record of the whole text begins at or after the end
    // of the one before. Only then can passed pieces be handed on with no later record still
    // reading them.
    const bool passesOnce = std::all_of(inWholeOrder.begin(), inWholeOrder.end(), [&](std::size_t at) {
        if (!inWhole(at))
            return true;
        const bool after = positionOf(records[at].place) >= passed;
        passed = positionOf(records[at].place) + records[at].place.length;
        return after;
    });

    JsonText text;
    std::vector<KeptRecord> copied(records.size());
    // Records with text index 0 lie in this text, so texts must not be empty.
    KeptText& whole = *texts.front();
    for (const std::size_t at : inWholeOrder) {
        const KeptRecord& record = records[at];
        text.append(bytesOf(record));
        copied[at] = {record.id, 0, KeptText::lastWritten(text, record.place.length)};
        if (passesOnce && inWhole(at))
            text.reuse(whole.takePiecesBefore(record.place.piece));
    }
    return written(state, KeptText(std::move(text)), std::move(copied));
}

} // namespace journal::kept
