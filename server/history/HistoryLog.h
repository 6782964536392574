#pragma once

#include "storage/Records.h"
#include "storage/SqlConnection.h"
#include "text/DateTimeFormat.h"

#include <functional>
#include <optional>
#include <string>

namespace journal::history {

// One change as the history keeps it.
struct HistoryEntry {
    long long number = 0;
    DateTime at; // UTC
    std::optional<std::string> address;
    std::string command;
    std::string kind; // a record kind's name; "history" for the history's own pruning
    storage::RecordId recordId = 0;
    std::optional<std::string> before; // the record's content as JSON; none before an addition
    std::optional<std::string> after;  // none after a deletion
    std::optional<long long> undoes;
};

// The command word of the entry that records a pruning of the history.
inline constexpr std::string_view pruneCommand = "prune_history";

struct HistoryFilter {
    std::optional<DateTime> from; // UTC, both included
    std::optional<DateTime> to;
    std::optional<std::string> kind;
    std::optional<storage::RecordId> id;
};

// The entries that pass `filter`, oldest first, one at a time.
void visitHistory(storage::SqlConnection& sql, const HistoryFilter& filter,
                  const std::function<void(const HistoryEntry&)>& visit);
std::optional<HistoryEntry> historyEntry(storage::SqlConnection& sql, long long number);
// The number of the latest change of the record, nullopt when the history holds none.
std::optional<long long> latestChange(storage::SqlConnection& sql, std::string_view kind, storage::RecordId id);

// Deletes the entries from before `before` (UTC) and records that it did so; returns how many went.
long long pruneHistory(storage::SqlConnection& sql, const DateTime& before);

} // namespace journal::history
