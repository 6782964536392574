#pragma once

#include "kept/KeptText.h"
#include "storage/Records.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace journal::kept {

struct KeptRecord {
    storage::RecordId id = 0;
    std::uint32_t text = 0; // of KeptRecords::texts
    TextPlace place;
};

// How many readings hold a journal's texts, which it shares with the journals brought up to date from it: only
// the one reading may take their memory. Counted under the lock of the cache that hands the readings out.
struct TextReaders {
    std::size_t count = 0;
};

// The journal's records as written for one state of the database, each record's text where it was written.
struct KeptRecords {
    std::string state;
    // The journal as written whole, then the records each change brought, written again.
    std::vector<std::shared_ptr<KeptText>> texts;
    std::vector<KeptRecord> records; // in the order of the record numbers
    std::size_t staleBytes = 0;      // of the texts held that no record uses any longer
    std::shared_ptr<TextReaders> readers = std::make_shared<TextReaders>();

    // The journal written whole into `text`.
    static std::shared_ptr<KeptRecords> written(std::string state, KeptText text, std::vector<KeptRecord> records);

    std::size_t textBytes() const;
    std::string_view bytesOf(const KeptRecord& record) const { return texts[record.text]->at(record.place); }
    void prefetch(const KeptRecord& record) const { texts[record.text]->prefetch(record.place); }

    // These records at `state`: those of `changed` (ascending) replaced by `rewritten` (ascending, written into
    // `text`; the records of `changed` that still exist). The two share their texts.
    std::shared_ptr<KeptRecords> updated(std::string state, std::span<const storage::RecordId> changed, KeptText text,
                                         std::vector<KeptRecord> rewritten) const;
    // These records, nobody else's, copied into one text without the bytes no record uses any longer. They are gone
    // through in the order in which the journal written whole holds them (that of the numbers, or its reverse for
    // one first asked going down), so that each of its pieces is handed to the copy once the copy passed it: the
    // journal is never held twice.
    std::shared_ptr<KeptRecords> copiedIntoOne() &&;
};

} // namespace journal::kept
