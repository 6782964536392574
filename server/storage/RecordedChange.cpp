#include "storage/RecordedChange.h"

#include "text/DateTimeFormat.h"

namespace journal::storage {

RecordedChange::RecordedChange(SqlConnection& sql, ChangeOrigin origin, RecordKind kind,
                               std::optional<RecordId> existing)
    : sql_(sql)
    , origin_(std::move(origin))
    , kind_(kind) {
    if (existing)
        before_ = readContent(sql_, kind_, *existing);
}

// The content after is read by the statement that records it: one round trip to PostgreSQL, not two. Materialized,
// as both engines would otherwise compute it twice, once for the test and once for the row.
void RecordedChange::finish(RecordId id) {
    const auto optionalText = [](const std::string& text) -> SqlValue {
        return text.empty() ? std::nullopt : SqlValue(text);
    };
    sql_.query("WITH changed AS MATERIALIZED (SELECT " + contentById(kind_, sql_.dialect()) +
                   " AS content) INSERT INTO history (at, address, command, kind, record_id, content_before,"
                   " content_after, undoes) SELECT ?, ?, ?, ?, CAST(? AS BIGINT), ?, content, CAST(? AS BIGINT)"
                   " FROM changed WHERE content IS DISTINCT FROM ?",
               {std::to_string(id), toIso(currentUtc()), optionalText(origin_.address), origin_.command,
                std::string(kindName(kind_)), std::to_string(id), before_,
                origin_.undoes ? SqlValue(std::to_string(*origin_.undoes)) : std::nullopt, before_});
}

} // namespace journal::storage
