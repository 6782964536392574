// Fills an empty journal database with a generated plant, fast enough for 100,000 records on either engine:
//   server_bench_fill LOCATION RECORDS MACHINES
// LOCATION is the server's --database. Rows go in by many-row INSERTs with their ids, which keeps PostgreSQL from a
// round trip per row; the id sequences are moved past them so the server can still add records.
#include "storage/ConnectionPool.h"
#include "text/DateTimeFormat.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace journal;

constexpr int workshopCount = 20;
constexpr int repairmanCount = 50;
// Tuples per INSERT statement: 100,000 records go into the service table in 100 statements.
constexpr int rowsPerInsert = 1000;

const std::vector<std::string> models = {"токарный 16К20", "фрезерный 6Р82", "сверлильный 2Н135", "шлифовальный 3Г71",
                                         "долбёжный 7417", "Ёлочный пресс",  "строгальный 7307",  "расточной 2А620"};
const std::vector<std::string> works = {"Замена подшипников шпинделя", "регулировка зазоров", "смазка направляющих",
                                        "ремонт коробки скоростей",    "замена ремня",        "юстировка суппорта",
                                        "чистка «СОЖ»-бака",           "проверка \"нуля\""};
const std::vector<std::string> surnames = {"Иванов", "Петров", "Сидоров", "Ёлкин", "Абрамов", "Яковлев", "Жуков"};

// Makes an SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'. Every
// other byte, UTF-8 and backslashes included, passes through unchanged.
std::string quoted(const std::string& text) {
    std::string literal = "'";
    for (const char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

// Cycles through the list by taking i modulo its size; every caller passes an i of 0 or more.
std::string pick(const std::vector<std::string>& list, long long i) {
    return list[static_cast<std::size_t>(i % static_cast<long long>(list.size()))];
}

// Inserts the VALUES tuples `row(i)` makes for i = 1..count (an empty one is left out), rowsPerInsert a statement.
template <typename Row>
void insertRows(storage::SqlConnection& sql, const std::string& head, long long count, Row row) {
    // Batches start at 1, 1001, 2001 and so on; a count of 2500 gives three statements of 1000,
    // 1000 and 500 tuples, and a count of 0 gives none.
    for (long long first = 1; first <= count; first += rowsPerInsert) {
        std::string values;
        for (long long i = first; i < first + rowsPerInsert && i <= count; ++i) {
            // An empty tuple skips row i, which is how service_repairman leaves out the crew
            // positions a record lacks.
            if (const std::string tuple = row(i); !tuple.empty())
                values += (values.empty() ? "(" : ",(") + tuple + ")";
        }
        // A batch whose rows were all skipped sends no statement, since an INSERT with nothing
        // after VALUES would not parse.
        if (!values.empty())
            sql.execute(head + " VALUES " + values);
    }
}

// A quoted ISO timestamp spread over 2015 to 2024; the day stays within 1..28, so it is valid in
// every month. For i = 13 it is 2018-02-14 13:13:31.
std::string stamp(long long i) {
    return quoted(
        toIso(DateTime{{2015 + static_cast<int>(i % 10), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
                       {static_cast<int>(i % 24), static_cast<int>(i % 60), static_cast<int>(i * 7 % 60)}}));
}

// Tables go in parent-first order (workshops, machines, repairmen, records, then crews), so every
// foreign key names a row that is already inserted.
void fill(storage::SqlConnection& sql, long long records, long long machines) {
    insertRows(sql, "INSERT INTO workshop (id, title, description, at_construct, at_create, at_update)", workshopCount,
               [](long long i) {
                   // The build year is "19" followed by 70 + i, so workshops 1..20 date from 1971
                   // to 1990.
                   return std::to_string(i) + "," + quoted("Цех №" + std::to_string(i)) + ",'Корпус " +
                          std::to_string(i % 3 + 1) + "','19" + std::to_string(70 + i) + "-01-01'," + stamp(i) + "," +
                          stamp(i + 1);
               });
    // A machine's workshop is i % 20 + 1, always one inserted above. The inventory number i * 37 %
    // 100000 stays distinct for up to 100,000 machines.
    insertRows(sql, "INSERT INTO machine (id, title, description, inventory, workshop_id, at_create, at_update)",
               machines, [](long long i) {
                   return std::to_string(i) + "," + quoted("Станок " + pick(models, i * 7) + " №" + std::to_string(i)) +
                          "," + quoted("Описание станка: " + pick(works, i) + ", " + pick(works, i / 8)) + "," +
                          quoted("ИН-" + std::to_string(i * 37 % 100000)) + "," +
                          std::to_string(i % workshopCount + 1) + "," + stamp(i) + "," + stamp(i * 3);
               });
    // The surname carries the id, so all 50 repairmen stay distinct even though the list holds
    // seven surnames.
    insertRows(sql, "INSERT INTO repairman (id, surname, name, patronymic, profession, at_create, at_update)",
               repairmanCount, [](long long i) {
                   return std::to_string(i) + "," + quoted(pick(surnames, i) + std::to_string(i)) +
                          ",'Пётр','Сергеевич','Слесарь-ремонтник'," + stamp(i) + "," + stamp(i);
               });
    // A record's machine is i * 13 % machines + 1, always within 1..machines; with 1000 machines,
    // record 100 gets machine 301.
    insertRows(sql, "INSERT INTO service (id, machine_id, description, start_at, finish_at)", records,
               [machines](long long i) {
                   const std::string start = toIso(DateTime{
                       {2000 + static_cast<int>(i % 25), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
                       {8, static_cast<int>(i % 60), 0}});
                   // Every tenth record has no finish. The others end at 17:00 on their start day,
                   // taken from the first 10 characters of the ISO start.
                   const std::string finish = i % 10 == 0 ? "NULL" : quoted(start.substr(0, 10) + " 17:00:00");
                   // Every 97th description gets a second line, a tab and a backslash, so that
                   // such text is present in the journal.
                   return std::to_string(i) + "," + std::to_string(i * 13 % machines + 1) + "," +
                          quoted(pick(works, i * 5) + ", " + pick(works, i * 3 + 1) + ", " + pick(works, i / 7) +
                                 (i % 97 == 0 ? "\nвторая строка\t\\ конец" : "") + ", запись " + std::to_string(i)) +
                          "," + quoted(start) + "," + finish;
               });
    // One to three repairmen a record, in the order they were chosen.
    for (int position = 0; position < 3; ++position) {
        // The three repairmen ids (i, i + 17, i + 34) % 50 + 1 always differ, so no record has the
        // same repairman twice.
        insertRows(sql, "INSERT INTO service_repairman (service_id, repairman_id, position)", records,
                   [position](long long i) {
                       // Position p is written only when i % 3 is at least p: record 3 gets one
                       // repairman, record 4 gets two and record 5 gets three.
                       if (position > i % 3)
                           return std::string();
                       return std::to_string(i) + "," + std::to_string((i + position * 17) % repairmanCount + 1) + "," +
                              std::to_string(position);
                   });
    }
    // The ids were given explicitly, so PostgreSQL's sequences never advanced; setval moves each
    // one to its table's highest id. HAVING drops the row for an empty table, where MAX is NULL.
    if (sql.dialect() == storage::SqlDialect::Postgres) {
        for (const char* table : {"workshop", "machine", "repairman", "service"})
            sql.query(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), MAX(id)) FROM " +
                          table + " HAVING MAX(id) IS NOT NULL",
                      {});
    }
}

} // namespace

// Exits with 2 on a usage error, 1 when the database is not empty or the fill fails, and 0 on
// success.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: server_bench_fill LOCATION RECORDS MACHINES\n";
        return 2;
    }
    // atoll gives 0 for text that is not a number; RECORDS accepts 0, but MACHINES rejects it.
    const long long records = std::atoll(argv[2]);
    const long long machines = std::atoll(argv[3]);
    // At least one machine is needed, since each record's machine is taken modulo the machine
    // count.
    if (records < 0 || machines < 1) {
        std::cerr << "server_bench_fill: RECORDS must be 0 or more and MACHINES 1 or more\n";
        return 2;
    }
    try {
        const auto database = storage::openDatabase(argv[1]);
        auto connection = database->acquire();
        // Any workshop row counts as a filled database; the given ids would collide with the rows
        // already there.
        if (!connection->query("SELECT 1 FROM workshop LIMIT 1", {}).empty()) {
            std::cerr << "server_bench_fill: the database is not empty\n";
            return 1;
        }
        // The whole fill goes in as one transaction, committed only after every table is written.
        connection->begin(true);
        fill(*connection, records, machines);
        connection->commit();
        // As autovacuum would soon after such a load: without statistics and a visibility map, the first minutes'
        // plans and index-only scans are not a plant's.
        if (connection->dialect() == storage::SqlDialect::Postgres)
            connection->query("VACUUM ANALYZE", {});
    } catch (const std::exception& error) {
        std::cerr << "server_bench_fill: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
