#pragma once

#include "storage/Records.h"
#include "storage/SqlConnection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal::storage {

// The four kinds of record a person changes; the history names them by these words.
enum class RecordKind { Service, Machine, Workshop, Repairman };

std::string_view kindName(RecordKind kind);
std::optional<RecordKind> kindNamed(std::string_view name);
std::string_view tableOf(RecordKind kind);

// A record's whole content as a JSON object, written by the database itself, so that the server's changes and
// those made beside it with the engine's own tool are recorded alike. The record's columns under their own names,
// the titles they refer to ("machine", "workshop") and, for a journal record, its crew in order as
// [{"id": ..., "name": "Surname Name Patronymic"}].
// The expression reads the record's columns from `row`: a table alias, or OLD and NEW in a trigger.
std::string contentExpression(RecordKind kind, SqlDialect dialect, std::string_view row);
// One row of a crew, for the changes of crews made beside the server: its columns and the repairman's name.
std::string crewRowContentExpression(SqlDialect dialect, std::string_view row);

// The columns of the kind's table besides "id", under the names its content gives them.
std::vector<std::string_view> storedColumns(RecordKind kind);

// An expression of the content of the record whose id is the one parameter `?`, NULL when there is none.
// PostgreSQL calls the schema's function <table>_content, which keeps its plan for the session.
std::string contentById(RecordKind kind, SqlDialect dialect);

// Nullopt when there is no such record.
std::optional<std::string> readContent(SqlConnection& sql, RecordKind kind, RecordId id);

} // namespace journal::storage
