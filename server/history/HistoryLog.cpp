/*
 * Reads and trims the change history kept in the SQL table `history`. Every read selects the same
 * nine columns in a fixed order, and entryFrom turns one such row into a HistoryEntry, throwing
 * StorageError when a required number or time is missing. visitHistory builds its WHERE clause
 * from whichever filter fields are set. historyEntry and latestChange each look up a single
 * number. pruneHistory first writes an entry describing the pruning and then deletes the old rows.
 */
#include "history/HistoryLog.h"

#include <nlohmann/json.hpp>

namespace journal::history {
namespace {

using storage::SqlCell;

// The column order here is the index order entryFrom reads: row[0] is number, row[5] record_id,
// row[8] undoes.
constexpr std::string_view columns =
    "SELECT number, at, address, command, kind, record_id, content_before, content_after, undoes FROM history";

long long integerFrom(const SqlCell& cell) {
    // A NULL cell is refused here; non-numeric text is left to std::stoll, which throws its own
    // exception rather than StorageError.
    if (!cell)
        throw storage::StorageError("the history holds a broken number");
    return std::stoll(std::string(*cell));
}

std::optional<std::string> textFrom(const SqlCell& cell) {
    return cell ? std::optional<std::string>(*cell) : std::nullopt;
}

HistoryEntry entryFrom(std::span<const SqlCell> row) {
    HistoryEntry entry;
    entry.number = integerFrom(row[0]);
    // A NULL time and a time dateTimeFromIso cannot read both end as nullopt and are refused
    // alike.
    const auto at = row[1] ? dateTimeFromIso(*row[1]) : std::nullopt;
    if (!at)
        throw storage::StorageError("the history holds a broken time");
    entry.at = *at;
    entry.address = textFrom(row[2]);
    // A NULL command or kind becomes an empty string, while address, before and after keep NULL as
    // nullopt.
    entry.command = textFrom(row[3]).value_or("");
    entry.kind = textFrom(row[4]).value_or("");
    entry.recordId = integerFrom(row[5]);
    entry.before = textFrom(row[6]);
    entry.after = textFrom(row[7]);
    // undoes stays nullopt unless the row names the change it took back.
    if (row[8])
        entry.undoes = integerFrom(row[8]);
    return entry;
}

} // namespace

void visitHistory(storage::SqlConnection& sql, const HistoryFilter& filter,
                  const std::function<void(const HistoryEntry&)>& visit) {
    std::string where;
    storage::SqlParams params;
    // Each set filter adds one clause and one parameter, keeping placeholders and values in step;
    // e.g. kind "machine" and id 7 give " WHERE kind = ? AND record_id = ?" with {"machine", "7"}.
    const auto condition = [&](std::string_view clause, std::string value) {
        where += (where.empty() ? " WHERE " : " AND ") + std::string(clause);
        params.emplace_back(std::move(value));
    };
    if (filter.from)
        condition("at >= ?", toIso(*filter.from));
    if (filter.to)
        condition("at <= ?", toIso(*filter.to));
    if (filter.kind)
        condition("kind = ?", *filter.kind);
    if (filter.id)
        condition("record_id = ?", std::to_string(*filter.id));
    // Entries reach `visit` one at a time in ascending number, none collected first.
    sql.visitRows(std::string(columns) + where + " ORDER BY number", params,
                  [&](std::span<const SqlCell> row) { visit(entryFrom(row)); });
}

std::optional<HistoryEntry> historyEntry(storage::SqlConnection& sql, long long number) {
    std::optional<HistoryEntry> entry;
    // If several rows matched, each would overwrite `entry` and the last read would be returned;
    // no row leaves nullopt.
    sql.visitRows(std::string(columns) + " WHERE number = ?", {std::to_string(number)},
                  [&](std::span<const SqlCell> row) { entry = entryFrom(row); });
    return entry;
}

std::optional<long long> latestChange(storage::SqlConnection& sql, std::string_view kind, storage::RecordId id) {
    const auto rows = sql.query("SELECT MAX(number) FROM history WHERE kind = ? AND record_id = ?",
                                {std::string(kind), std::to_string(id)});
    // MAX over no matching rows still yields one row, holding NULL, and that is what gives nullopt
    // here.
    if (rows.empty() || !rows.front().at(0))
        return std::nullopt;
    return std::stoll(*rows.front().at(0));
}

long long pruneHistory(storage::SqlConnection& sql, const DateTime& before) {
    const std::string bound = toIso(before);
    // The count is taken before anything is deleted, so it is what the function returns;
    // value_or("0") covers a NULL cell.
    const long long count =
        std::stoll(sql.query("SELECT COUNT(*) FROM history WHERE at < ?", {bound}).at(0).at(0).value_or("0"));
    // Recorded first, so that the newest number stays taken: SQLite numbers a change after the highest one there.
    const nlohmann::ordered_json pruned{{"before", bound}, {"deleted", count}};
    // The pruning entry has kind "history", record id 0 and content_after like
    // {"before":"…","deleted":12}; RETURNING hands back the number the database gave it.
    const std::string number = sql.query("INSERT INTO history (at, address, command, kind, record_id, content_after)"
                                         " VALUES (?, NULL, ?, 'history', 0, ?) RETURNING number",
                                         {toIso(currentUtc()), std::string(pruneCommand), pruned.dump()})
                                   .at(0)
                                   .at(0)
                                   .value();
    // The number bound keeps the pruning entry itself even when `before` lies in the future and
    // its own time falls under the bound.
    sql.query("DELETE FROM history WHERE at < ? AND number < CAST(? AS BIGINT)", {bound, number});
    return count;
}

} // namespace journal::history
