#include "storage/RecordedChange.h"

#include "text/DateTimeFormat.h"

namespace journal::storage {

RecordedChange::RecordedChange(SqlConnection& sql, ChangeOrigin origin, RecordKind kind,
                               std::optional<RecordId> existing)
    : sql_(sql)
    , origin_(std::move(origin))
    , kind_(kind) {
    mark(true);
    if (existing)
        before_ = readContent(sql_, kind_, *existing);
}

RecordedChange::~RecordedChange() {
    if (!marked_)
        return;
    // Unwinding: the transaction is rolled back, and with it the mark; a broken session is not used again.
    try {
        mark(false);
    } catch (...) {
    }
}

// SQLite's triggers see a row of history_origin, which leaves with the change; PostgreSQL's a setting of the
// transaction. Nothing that outlives the transaction is marked.
void RecordedChange::mark(bool server) {
    if (sql_.dialect() == SqlDialect::Sqlite)
        sql_.execute(server ? "INSERT INTO history_origin (server) VALUES (1)" : "DELETE FROM history_origin");
    else
        sql_.query("SELECT set_config('journal.history_origin', ?, true)", {server ? "server" : ""});
    marked_ = server;
}

std::optional<long long> RecordedChange::finish(RecordId id) {
    const std::optional<std::string> after = readContent(sql_, kind_, id);
    std::optional<long long> number;
    if (after != before_) {
        const auto optionalText = [](const std::string& text) -> SqlValue {
            return text.empty() ? std::nullopt : SqlValue(text);
        };
        const auto rows = sql_.query(
            "INSERT INTO history (at, address, command, kind, record_id, content_before, content_after, undoes)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING number",
            {toIso(currentUtc()), optionalText(origin_.address), origin_.command, std::string(kindName(kind_)),
             std::to_string(id), before_, after,
             origin_.undoes ? SqlValue(std::to_string(*origin_.undoes)) : std::nullopt});
        number = std::stoll(rows.at(0).at(0).value());
    }
    mark(false);
    return number;
}

} // namespace journal::storage
