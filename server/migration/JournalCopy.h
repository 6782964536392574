#pragma once

#include "storage/SqlConnection.h"

#include <string>
#include <string_view>
#include <vector>

namespace journal::migration {

struct CopiedRows {
    std::string_view what; // in Russian, for the report
    long long rows = 0;
};

// Copies the journal's records, crews and history from `source` into `target`, ids and change numbers kept, in the
// callers' transactions: the source's read one, a snapshot, and the target's writing one. A record added to the
// target afterwards gets an id after every id the source ever gave, so that no deleted record's id, which the history
// names and an undo brings back, is given again.
std::vector<CopiedRows> copyJournal(storage::SqlConnection& source, storage::SqlConnection& target);

// The rows of the copied tables at `sql`, named as the report names them; nothing when all are empty.
std::vector<CopiedRows> heldRows(storage::SqlConnection& sql);

} // namespace journal::migration
