/*
 * Records changes in the history table. RecordedChange reads a record's content when it is built,
 * the caller then changes the record, and finish stores the content before and after in one
 * INSERT. recordAdditions logs many new records of one kind at once. Both take the content from
 * RecordContent's SQL expressions, so the JSON is built by the database.
 */
#include "storage/RecordedChange.h"

#include "text/DateTimeFormat.h"

namespace journal::storage {

RecordedChange::RecordedChange(SqlConnection& sql, ChangeOrigin origin, RecordKind kind,
                               std::optional<RecordId> existing)
    : sql_(sql)
    , origin_(std::move(origin))
    , kind_(kind) {
    // For a record about to be added, before_ stays empty and is stored as NULL.
    if (existing)
        before_ = readContent(sql_, kind_, *existing);
}

namespace {

// An empty address is stored as NULL.
SqlValue optionalText(const std::string& text) {
    return text.empty() ? std::nullopt : SqlValue(text);
}

// The number is sent as text and cast to BIGINT in the statement.
SqlValue optionalNumber(const std::optional<long long>& number) {
    return number ? SqlValue(std::to_string(*number)) : std::nullopt;
}

} // namespace

// The content after is read by the statement that records it: one round trip to PostgreSQL, not two. Materialized,
// as both engines would otherwise compute it twice, once for the test and once for the row.
void RecordedChange::finish(RecordId id) {
    // The parameters follow the placeholders: the id for contentById, then the row's values, then
    // before_ again for the test. IS DISTINCT FROM treats two NULLs as equal, so a missing record
    // with no before writes nothing, while a deleted one writes a row whose content_after is NULL.
    sql_.query("WITH changed AS MATERIALIZED (SELECT " + contentById(kind_, sql_.dialect()) +
                   " AS content) INSERT INTO history (at, address, command, kind, record_id, content_before,"
                   " content_after, undoes) SELECT ?, ?, ?, ?, CAST(? AS BIGINT), ?, content, CAST(? AS BIGINT)"
                   " FROM changed WHERE content IS DISTINCT FROM ?",
               {std::to_string(id), toIso(currentUtc()), optionalText(origin_.address), origin_.command,
                std::string(kindName(kind_)), std::to_string(id), before_, optionalNumber(origin_.undoes), before_});
}

void recordAdditions(SqlConnection& sql, const ChangeOrigin& origin, RecordKind kind, std::span<const RecordId> ids) {
    if (ids.empty())
        return;
    SqlParams params{toIso(currentUtc()), optionalText(origin.address), origin.command, std::string(kindName(kind)),
                     optionalNumber(origin.undoes)};
    for (const RecordId id : ids)
        params.push_back(std::to_string(id));
    // The five shared values come first because their placeholders precede the IN list. Ids not in
    // the table are skipped, and a repeated id gives one row.
    sql.query("INSERT INTO history (at, address, command, kind, record_id, content_before, content_after, undoes)"
              " SELECT ?, ?, ?, ?, r.id, NULL, " +
                  contentExpression(kind, sql.dialect(), "r") + ", CAST(? AS BIGINT) FROM " +
                  std::string(tableOf(kind)) + " r WHERE r.id IN (" + commaSeparated("?", ids.size()) +
                  ") ORDER BY r.id",
              params);
}

} // namespace journal::storage
