#include "migration/JournalCopy.h"

#include <algorithm>

namespace journal::migration {
namespace {

using storage::SqlConnection;
using storage::SqlDialect;

// Rows a statement inserts: fewer statements, each with at most rowsPerInsert times a table's columns parameters
// (SQLite takes 32,766; PostgreSQL 65,535).
constexpr std::size_t rowsPerInsert = 200;

struct CopiedTable {
    std::string_view name;
    std::string_view columns; // all of them, in the order read and written
    std::string_view order;   // the order read: by key, as the engines store them
    std::string_view what;
    // The column the database numbers. SQLite numbers the directories and the journal with AUTOINCREMENT, which
    // remembers ids given; the history by its rowid.
    std::string_view numbered;
    bool sqliteRemembersIds;
};

// Referred rows before those that refer to them.
constexpr CopiedTable copiedTables[] = {
    {"workshop", "id, title, description, at_construct, at_create, at_update", "id", "цехов", "id", true},
    {"machine", "id, title, description, inventory, workshop_id, at_create, at_update", "id", "оборудования", "id",
     true},
    {"repairman", "id, surname, name, patronymic, profession, at_create, at_update", "id", "работников", "id", true},
    {"service", "id, machine_id, description, start_at, finish_at", "id", "записей журнала", "id", true},
    {"service_repairman", "service_id, repairman_id, position", "service_id, position", "ремонтников в записях", "",
     false},
    {"history", "number, at, address, command, kind, record_id, content_before, content_after, undoes", "number",
     "изменений в истории", "number", false},
};

std::size_t columnCount(const CopiedTable& table) {
    return static_cast<std::size_t>(std::ranges::count(table.columns, ',')) + 1;
}

std::string insertStatement(const CopiedTable& table, std::size_t rows) {
    return "INSERT INTO " + std::string(table.name) + " (" + std::string(table.columns) + ") VALUES " +
           storage::commaSeparated("(" + storage::commaSeparated("?", columnCount(table)) + ")", rows);
}

long long integer(const storage::SqlValue& value) {
    return value ? std::stoll(*value) : 0;
}

// The highest number the database has given in the table, whether or not its row is still there.
long long highestNumber(SqlConnection& sql, const CopiedTable& table) {
    const std::string name(table.name);
    long long highest = integer(sql.query("SELECT MAX(" + std::string(table.numbered) + ") FROM " + name).at(0).at(0));
    if (sql.dialect() == SqlDialect::Postgres) {
        const auto given = sql.query("SELECT pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)",
                                     {name, std::string(table.numbered)});
        highest = std::max(highest, integer(given.at(0).at(0)));
    } else if (table.sqliteRemembersIds) {
        const auto given = sql.query("SELECT seq FROM sqlite_sequence WHERE name = ?", {name});
        if (!given.empty())
            highest = std::max(highest, integer(given.at(0).at(0)));
    }
    return highest;
}

void continueNumbering(SqlConnection& sql, const CopiedTable& table, long long highest) {
    if (highest == 0)
        return;
    const std::string name(table.name);
    if (sql.dialect() == SqlDialect::Postgres) {
        sql.query("SELECT setval(pg_get_serial_sequence(?, ?), ?)",
                  {name, std::string(table.numbered), std::to_string(highest)});
    } else if (table.sqliteRemembersIds) {
        sql.query("DELETE FROM sqlite_sequence WHERE name = ?", {name});
        sql.query("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {name, std::to_string(highest)});
    }
}

// Streams the rows: only a statement's worth is held at a time.
long long copyTable(SqlConnection& source, SqlConnection& target, const CopiedTable& table) {
    const std::size_t columns = columnCount(table);
    const std::string fullInsert = insertStatement(table, rowsPerInsert);
    storage::SqlParams batch;
    batch.reserve(rowsPerInsert * columns);
    long long rows = 0;
    source.visitRows("SELECT " + std::string(table.columns) + " FROM " + std::string(table.name) + " ORDER BY " +
                         std::string(table.order),
                     {}, [&](std::span<const storage::SqlCell> row) {
                         for (const storage::SqlCell& cell : row)
                             batch.emplace_back(cell ? storage::SqlValue(std::string(*cell)) : std::nullopt);
                         if (++rows % rowsPerInsert == 0) {
                             target.query(fullInsert, batch);
                             batch.clear();
                         }
                     });
    if (!batch.empty())
        target.query(insertStatement(table, batch.size() / columns), batch);
    if (!table.numbered.empty())
        continueNumbering(target, table, highestNumber(source, table));
    return rows;
}

} // namespace

std::vector<CopiedRows> copyJournal(SqlConnection& source, SqlConnection& target) {
    std::vector<CopiedRows> copied;
    for (const CopiedTable& table : copiedTables)
        copied.push_back({table.what, copyTable(source, target, table)});
    return copied;
}

std::vector<CopiedRows> heldRows(SqlConnection& sql) {
    std::vector<CopiedRows> held;
    for (const CopiedTable& table : copiedTables) {
        const long long rows = integer(sql.query("SELECT COUNT(*) FROM " + std::string(table.name)).at(0).at(0));
        if (rows > 0)
            held.push_back({table.what, rows});
    }
    return held;
}

} // namespace journal::migration
