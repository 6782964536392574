#pragma once

#include "kept/JournalCache.h"
#include "kept/JournalOrder.h"
#include "kept/KeptRecords.h"
#include "text/JsonWriter.h"

#include <vector>

namespace journal::kept {

// The positions of records kept in the order of their numbers, in that order going up or down.
JournalCache::Order numberOrder(std::size_t count, bool descending);
// The positions of `records` in the order of `column`, made of the same records.
JournalCache::Order positionsIn(const JournalOrder& column, const std::vector<KeptRecord>& records, bool descending);
// The texts of `records` in `order`, as the items of the array open in `out`.
void copyOut(JsonWriter& out, const KeptRecords& records, const JournalCache::Order& order);

} // namespace journal::kept
