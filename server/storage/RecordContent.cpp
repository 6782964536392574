/*
 * Builds SQL text that has the database itself assemble a record's content as JSON, for SQLite or
 * PostgreSQL. The kinds table maps each RecordKind to its name, table and stored columns.
 * contentExpression turns those columns into (member, expression) pairs, adds the titles they
 * refer to and, for a service, the ordered crew. jsonObject then renders the pairs as the engine's
 * JSON call. contentById wraps this for one id parameter, or names PostgreSQL's stored function,
 * and readContent runs it.
 */
#include "storage/RecordContent.h"

#include <array>

namespace journal::storage {
namespace {

// The columns a record of each kind keeps, written back as they were by an undo; and the titles it shows by id.
struct KindColumns {
    RecordKind kind;
    std::string_view name;
    std::string_view table;
    std::array<std::string_view, 6> columns; // after "id"; empty ones unused
};

// columnsOf indexes this array by the enum's value, so the rows must stay in RecordKind's order:
// Service, Machine, Workshop, Repairman.
constexpr KindColumns kinds[] = {
    {RecordKind::Service, "service", "service", {"machine_id", "description", "start_at", "finish_at"}},
    {RecordKind::Machine,
     "machine",
     "machine",
     {"title", "description", "inventory", "workshop_id", "at_create", "at_update"}},
    {RecordKind::Workshop, "workshop", "workshop", {"title", "description", "at_construct", "at_create", "at_update"}},
    {RecordKind::Repairman,
     "repairman",
     "repairman",
     {"surname", "name", "patronymic", "profession", "at_create", "at_update"}},
};

const KindColumns& columnsOf(RecordKind kind) {
    return kinds[static_cast<int>(kind)];
}

// No escaping is done: it is given only the fixed member names used in this file.
std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Blank parts drop out only at the ends: surname "Ivanov", name "Petr" and patronymic "" give
// "Ivanov Petr ", which is trimmed to "Ivanov Petr".
std::string repairmanName(std::string_view id) {
    return "(SELECT trim(p.surname || ' ' || p.name || ' ' || p.patronymic) FROM repairman p WHERE p.id = " +
           std::string(id) + ")";
}

// Members (name, expression) as the engine's JSON object.
std::string jsonObject(SqlDialect dialect, const std::vector<std::pair<std::string, std::string>>& members) {
    // For SQLite with members {{"id", "r.id"}} the result is json_object('id', r.id).
    std::string text = dialect == SqlDialect::Sqlite ? "json_object(" : "json_build_object(";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += (i == 0 ? "" : ", ") + quoted(members[i].first) + ", " + members[i].second;
    return text + ")";
}

std::string crewArray(SqlDialect dialect, std::string_view serviceId) {
    const std::string member =
        jsonObject(dialect, {{"id", "c.repairman_id"}, {"name", repairmanName("c.repairman_id")}});
    // SQLite's json() marks the aggregated text as JSON, so the enclosing json_object nests it as
    // an array rather than as a quoted string; the rows are put in order by the inner select.
    if (dialect == SqlDialect::Sqlite)
        return "json((SELECT json_group_array(" + member +
               ") FROM (SELECT repairman_id FROM service_repairman WHERE service_id = " + std::string(serviceId) +
               " ORDER BY position) c))";
    // json_agg gives NULL over no rows, hence the '[]' default, so a service without a crew still
    // shows an empty array.
    return "COALESCE((SELECT json_agg(" + member +
           " ORDER BY c.position) FROM service_repairman c WHERE c.service_id = " + std::string(serviceId) +
           "), '[]'::json)";
}

// PostgreSQL's json is cast to text so that both engines hand back the content as text.
std::string asText(SqlDialect dialect, std::string expression) {
    return dialect == SqlDialect::Sqlite ? expression : expression + "::text";
}

} // namespace

std::string_view kindName(RecordKind kind) {
    return columnsOf(kind).name;
}

// The name must match a kind's word exactly, case included; any other name gives nullopt.
std::optional<RecordKind> kindNamed(std::string_view name) {
    for (const KindColumns& kind : kinds)
        if (kind.name == name)
            return kind.kind;
    return std::nullopt;
}

std::string_view tableOf(RecordKind kind) {
    return columnsOf(kind).table;
}

// Drops the empty slots, which leaves four columns for a service, five for a workshop and six for
// a machine or repairman.
std::vector<std::string_view> storedColumns(RecordKind kind) {
    std::vector<std::string_view> columns;
    for (const std::string_view column : columnsOf(kind).columns)
        if (!column.empty())
            columns.push_back(column);
    return columns;
}

// Each title member follows its id column. A machine with alias r yields id, title, description,
// inventory, workshop_id, workshop, at_create and at_update, where workshop is a subquery on
// r.workshop_id.
std::string contentExpression(RecordKind kind, SqlDialect dialect, std::string_view row) {
    const std::string r(row);
    std::vector<std::pair<std::string, std::string>> members{{"id", r + ".id"}};
    for (const std::string_view column : storedColumns(kind)) {
        members.emplace_back(column, r + "." + std::string(column));
        if (column == "machine_id")
            members.emplace_back("machine", "(SELECT t.title FROM machine t WHERE t.id = " + r + ".machine_id)");
        if (column == "workshop_id")
            members.emplace_back("workshop", "(SELECT t.title FROM workshop t WHERE t.id = " + r + ".workshop_id)");
    }
    if (kind == RecordKind::Service)
        members.emplace_back("crew", crewArray(dialect, r + ".id"));
    return asText(dialect, jsonObject(dialect, members));
}

std::string crewRowContentExpression(SqlDialect dialect, std::string_view row) {
    const std::string r(row);
    return asText(dialect, jsonObject(dialect, {{"service_id", r + ".service_id"},
                                                {"repairman_id", r + ".repairman_id"},
                                                {"position", r + ".position"},
                                                {"repairman", repairmanName(r + ".repairman_id")}}));
}

// The cast makes PostgreSQL read the text parameter as a BIGINT argument. The SQLite form is a
// scalar subquery, which is NULL when no row matches.
std::string contentById(RecordKind kind, SqlDialect dialect) {
    const std::string table(tableOf(kind));
    if (dialect == SqlDialect::Postgres)
        return table + "_content(CAST(? AS BIGINT))";
    return "(SELECT " + contentExpression(kind, dialect, "r") + " FROM " + table + " r WHERE r.id = ?)";
}

// Selecting one expression without FROM returns one row; NULL content for an absent id comes back
// as nullopt.
std::optional<std::string> readContent(SqlConnection& sql, RecordKind kind, RecordId id) {
    return sql.query("SELECT " + contentById(kind, sql.dialect()), {std::to_string(id)}).at(0).at(0);
}

} // namespace journal::storage
