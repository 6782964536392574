#pragma once

#include "storage/JournalStore.h"
#include "text/DateTimeFormat.h"
#include "text/JsonWriter.h"

#include <memory>

namespace journal::kept {

class JournalCache;

using ServiceOrder = storage::SortOrder<storage::ServiceColumn>;

// The journal's list as the server wrote it last, for the state of the database it was read in, with the orders
// asked of it since: while nothing changes, an answer is copied from it instead of being read, written and sorted
// again; after a change, only the records the change touched are. Shared by the threads of the server; its
// numbers are in Tuning.h, the long story in server/README.md.
class KeptJournal {
public:
    explicit KeptJournal(const ServerFormats& formats);
    ~KeptJournal();
    KeptJournal(const KeptJournal&) = delete;
    KeptJournal& operator=(const KeptJournal&) = delete;

    // Writes the journal's records in `order` as the items of the array open in `out`, as the read-only
    // transaction of `store` sees them.
    void write(storage::JournalStore& store, JsonWriter& out, ServiceOrder order);

private:
    const ServerFormats& formats_;
    std::unique_ptr<JournalCache> cache_;
};

// The same without keeping anything: the journal read and written afresh. For a transaction that writes, whose own
// changes are not yet what the state it reads stands for.
void writeJournal(storage::JournalStore& store, const ServerFormats& formats, JsonWriter& out, ServiceOrder order);

} // namespace journal::kept
