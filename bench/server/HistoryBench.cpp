// What the history of changes costs, on SQLite and, side by side, on PostgreSQL:
//   history_bench [JOURNAL_SERVER]
// JOURNAL_SERVER, the journal-server executable, has its `history` command timed too. PostgreSQL is timed when
// JOURNAL_BENCH_POSTGRES_URL is set (e.g. postgresql://postgres@127.0.0.1:5432/postgres); the schemas
// history_bench_with and history_bench_without of that database are dropped and made anew. The SQLite files go to
// $TMPDIR (default /tmp) and are removed at the end.
//
// Each engine gets two databases with the same journal: one as shipped, whose changes are recorded (a store with an
// origin, the triggers there), and one with the history's triggers dropped and a store that records nothing. Both
// have every record edited once more, so that their tables went through the same; the shipped one then holds that
// many changes. Timed:
// 1. a save, an edit and a delete of a journal record and an edit of a machine, with the history against without
//    it, in runs taking turns kind by kind: as the client sends them (a command over HTTPS on a fresh connection, to
//    a server on each database, the one recording as shipped and the other not: the goal), and in the database
//    alone (each its own committed transaction through the store: the history's share of that);
// 2. the whole history written as text and as CSV, in-process and by `journal-server history`;
// 3. the undo of one fresh change, committed;
// 4. the bytes the history takes.
#include "BenchServer.h"
#include "history/HistoryLog.h"
#include "history/HistoryReport.h"
#include "history/Undo.h"
#include "maintenance/CsvWriter.h"
#include "storage/ConnectionPool.h"
#include "storage/JournalStore.h"
#include "storage/PostgresConnection.h"
#include "storage/RecordContent.h"
#include "storage/Transaction.h"
#include "text/DateTimeFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace journal;
using storage::RecordId;
using storage::SqlConnection;
using storage::SqlDialect;

constexpr int journalRecords = 100'000;
constexpr int machineCount = 1'000;
constexpr int workshopCount = 20;
constexpr int repairmanCount = 50;
constexpr int operationsARun = 100; // sequential changes of one kind in the database, timed together
constexpr int runs = 21;            // a side, after one run not counted
constexpr int exchangesARun = 30;   // the same over HTTPS
constexpr int deletionsARun = 5;    // over HTTPS a deletion is answered with the whole journal: half a second
constexpr int exchangeRuns = 11;
constexpr int reportRuns = 3;
constexpr int undoRepeats = 15;

constexpr double ratioGoal = 1.2;
constexpr double reportGoalSeconds = 2.0;
constexpr double undoGoalSeconds = 0.1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string milliseconds(double seconds) {
    return fixed(seconds * 1000, 3) + " ms";
}

std::string verdict(bool met) {
    return met ? "  ok" : "  MISSED";
}

// Counts what is written to it and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
    long long bytes = 0;

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++bytes;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes += count;
        return count;
    }
};

// Rows by label in the order first set, a column an engine.
class Table {
public:
    void set(const std::string& row, std::size_t column, const std::string& text) {
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == row; });
        if (found == rows_.end()) {
            rows_.emplace_back(row, std::vector<std::string>());
            found = rows_.end() - 1;
        }
        if (found->second.size() <= column)
            found->second.resize(column + 1);
        found->second[column] = text;
    }

    void print(const std::vector<std::string>& columns) const {
        std::size_t labelWidth = 0;
        for (const auto& row : rows_)
            labelWidth = std::max(labelWidth, width(row.first));
        constexpr std::size_t columnWidth = 42;
        std::cout << pad("", labelWidth);
        for (const std::string& column : columns)
            std::cout << " | " << pad(column, columnWidth);
        std::cout << '\n';
        for (const auto& row : rows_) {
            std::cout << pad(row.first, labelWidth);
            for (std::size_t i = 0; i < columns.size(); ++i)
                std::cout << " | " << pad(i < row.second.size() ? row.second[i] : "", columnWidth);
            std::cout << '\n';
        }
    }

private:
    // Characters, not bytes: the labels are plain but the cells may not be.
    static std::size_t width(const std::string& text) {
        return static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    static std::string pad(const std::string& text, std::size_t to) {
        const std::size_t have = width(text);
        return text + std::string(have < to ? to - have : 0, ' ');
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> rows_;
};

// One database of the bench and the one session the bench uses on it.
class Database {
public:
    explicit Database(std::string location)
        : location_(std::move(location))
        , pool_(storage::openDatabase(location_))
        , lease_(pool_->acquire()) {}

    const std::string& location() const { return location_; }
    SqlConnection& sql() const { return *lease_; }
    SqlDialect dialect() const { return lease_->dialect(); }

private:
    std::string location_;
    std::unique_ptr<storage::ConnectionPool> pool_;
    storage::ConnectionPool::Lease lease_;
};

void dropHistoryTriggers(SqlConnection& sql) {
    if (sql.dialect() == SqlDialect::Sqlite) {
        for (const auto& row : sql.query("SELECT name FROM sqlite_master WHERE type = 'trigger'"
                                         " AND name LIKE '%records_history'"))
            sql.execute("DROP TRIGGER " + *row.at(0));
        return;
    }
    for (const auto& row :
         sql.query("SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                   " WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"
                   " AND t.tgname LIKE '%records_history'"))
        sql.execute("DROP TRIGGER " + *row.at(0) + " ON " + *row.at(1));
}

// "WITH RECURSIVE n(i) AS (1 .. count) " for an INSERT ... SELECT ... FROM n, which both engines take.
std::string numbers(int count) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") ";
}

// A repair's day, "YYYY-MM-DD", from the row number i.
std::string repairDay(SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? "date('2000-01-01', '+' || (i % 9000) || ' days')"
                                         : "to_char(DATE '2000-01-01' + i % 9000, 'YYYY-MM-DD')";
}

// The plant in bulk statements, ids given, with a crew of two a record; nothing goes into the history: the bench's
// sessions are the server's (see serverSessionScript), and its statements record nothing themselves.
void fillPlant(SqlConnection& sql) {
    storage::Transaction transaction(sql, true);
    const std::string stamp = "'2020-01-01 00:00:00'";
    sql.execute(numbers(workshopCount) +
                "INSERT INTO workshop (id, title, description, at_construct, at_create, at_update)"
                " SELECT i, 'Цех №' || i, 'Корпус ' || (i % 3 + 1), '1975-01-01', " +
                stamp + ", " + stamp + " FROM n");
    sql.execute(numbers(machineCount) +
                "INSERT INTO machine (id, title, description, inventory, workshop_id, at_create, at_update)"
                " SELECT i, 'Станок 16К20 №' || i, 'Описание станка ' || i, 'ИН-' || i, i % " +
                std::to_string(workshopCount) + " + 1, " + stamp + ", " + stamp + " FROM n");
    sql.execute(numbers(repairmanCount) +
                "INSERT INTO repairman (id, surname, name, patronymic, profession, at_create, at_update)"
                " SELECT i, 'Иванов' || i, 'Пётр', 'Сергеевич', 'Слесарь-ремонтник', " +
                stamp + ", " + stamp + " FROM n");
    const std::string day = repairDay(sql.dialect());
    sql.execute(numbers(journalRecords) +
                "INSERT INTO service (id, machine_id, description, start_at, finish_at)"
                " SELECT i, i % " +
                std::to_string(machineCount) +
                " + 1, 'Замена подшипников шпинделя, регулировка зазоров, смазка направляющих, запись ' || i, " + day +
                " || ' 08:00:00', CASE WHEN i % 10 = 0 THEN NULL ELSE " + day + " || ' 17:00:00' END FROM n");
    const std::string repairmen = std::to_string(repairmanCount);
    sql.execute("INSERT INTO service_repairman (service_id, repairman_id, position) SELECT id, id % " + repairmen +
                " + 1, 0 FROM service");
    sql.execute("INSERT INTO service_repairman (service_id, repairman_id, position) SELECT id, (id + 17) % " +
                repairmen + " + 1, 1 FROM service");
    if (sql.dialect() == SqlDialect::Postgres) {
        for (const char* table : {"workshop", "machine", "repairman", "service"})
            sql.query(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), MAX(id)) FROM " +
                      table);
    }
    transaction.commit();
}

// As autovacuum would soon after a bulk change: without statistics the plans would not be a plant's. And the bulk
// change's log written out, so that no checkpoint of it runs into the timing and the changes timed start from a
// checkpoint, as a server's do every few minutes.
void settle(SqlConnection& sql) {
    if (sql.dialect() == SqlDialect::Sqlite) {
        sql.query("PRAGMA wal_checkpoint(TRUNCATE)");
        return;
    }
    sql.query("VACUUM ANALYZE");
    sql.query("CHECKPOINT"); // a superuser's, or pg_checkpoint's
}

// A record as the bench saves or edits it; `k` varies it. The machine is the one the fill gave record `id`.
storage::ServiceInput serviceInput(RecordId id, int k, const std::string& description) {
    storage::ServiceInput input;
    input.machineId = id % machineCount + 1;
    input.description = description;
    input.start = DateTime{{2024, 1 + k % 12, 1 + k % 28}, {8, k % 60, 0}};
    if (k % 10 != 0)
        input.finish = DateTime{{2024, 1 + k % 12, 1 + k % 28}, {17, 0, 0}};
    input.repairmanIds = {k % repairmanCount + 1, (k + 29) % repairmanCount + 1};
    return input;
}

// The client's save_service or edit_service of `input`.
nlohmann::json serviceCommand(const char* command, RecordId id, const storage::ServiceInput& input,
                              const ServerFormats& formats) {
    nlohmann::json crew = nlohmann::json::array();
    for (const RecordId repairman : input.repairmanIds)
        crew.push_back(std::to_string(repairman));
    nlohmann::json members = {{"command", command},
                              {"id_service", std::to_string(id)},
                              {"id_machine_service", std::to_string(input.machineId)},
                              {"description_service", input.description},
                              {"ids_repairman_service", nlohmann::json{{"ids_repairman", crew}}.dump()},
                              {"start_date_service", formats.formatDate(input.start.date)},
                              {"start_time_service", formats.formatTime(input.start.time)}};
    if (input.finish) {
        members["finish_date_service"] = formats.formatDate(input.finish->date);
        members["finish_time_service"] = formats.formatTime(input.finish->time);
    }
    return members;
}

std::optional<storage::ChangeOrigin> originOf(bool recorded, std::string command) {
    if (!recorded)
        return std::nullopt;
    return storage::ChangeOrigin{"192.168.10.21", std::move(command), std::nullopt};
}

// Every record's description edited once, in bulk statements; on the shipped side each edit goes into the history as
// the server records an edit_service, with the record's content before and after. (Through the store, PostgreSQL
// takes ~5 ms an edit in a transaction of thousands, with or without the history: the bench would fill for half an
// hour.)
void editEveryRecord(SqlConnection& sql, bool recorded) {
    storage::Transaction transaction(sql, true);
    const std::string content = storage::contentExpression(storage::RecordKind::Service, sql.dialect(), "r");
    if (recorded)
        sql.query("INSERT INTO history (at, address, command, kind, record_id, content_before)"
                  " SELECT ?, '192.168.10.21', 'edit_service', 'service', r.id, " +
                      content + " FROM service r",
                  {toIso(currentUtc())});
    sql.execute("UPDATE service SET description = 'Правка записи ' || id");
    if (recorded)
        sql.execute("UPDATE history SET content_after = (SELECT " + content +
                    " FROM service r WHERE r.id = history.record_id) WHERE content_after IS NULL");
    transaction.commit();
}

// What the k-th change of a run saves, edits, and where; the same at both levels.
storage::ServiceInput newService(int k) {
    return serviceInput(k, k, "Новая запись " + std::to_string(k));
}

// Spread over the journal.
RecordId serviceEdited(int run, int k) {
    return (static_cast<RecordId>(run) * operationsARun + k) * 331 % journalRecords + 1;
}

storage::ServiceInput editedService(RecordId id, int run, int k) {
    return serviceInput(id, k + run, "Правка " + std::to_string(run) + "." + std::to_string(k));
}

RecordId machineEdited(int run, int k) {
    return (run * operationsARun + k) % machineCount + 1;
}

storage::MachineInput machineInput(RecordId id, int run) {
    return {"Станок 16К20 №" + std::to_string(id),
            "Описание станка " + std::to_string(id) + ", правка " + std::to_string(run), "ИН-" + std::to_string(id),
            id % workshopCount + 1};
}

// Seconds a change, each change its own transaction.
double timeChanges(SqlConnection& sql, const std::function<void(storage::JournalStore&, int k)>& change, bool recorded,
                   const char* command) {
    const auto start = Clock::now();
    for (int k = 0; k < operationsARun; ++k) {
        storage::Transaction transaction(sql, true);
        storage::JournalStore store(sql, originOf(recorded, command));
        change(store, k);
        transaction.commit();
    }
    return secondsSince(start) / operationsARun;
}

// A journal whose changes are timed: the records each run saves are the ones it then deletes, so the journal keeps
// its size.
struct TimedSide {
    SqlConnection& sql;
    bool recorded;
    std::vector<RecordId> saved;
};

enum class TimedChange { Save, Edit, Delete, MachineEdit };

constexpr std::pair<TimedChange, std::string_view> timedChanges[] = {{TimedChange::Save, "save"},
                                                                     {TimedChange::Edit, "edit"},
                                                                     {TimedChange::Delete, "delete"},
                                                                     {TimedChange::MachineEdit, "machine edit"}};

// One run of one kind of change; the same records on both sides of a run.
double runChanges(TimedSide& side, TimedChange kind, int run) {
    switch (kind) {
    case TimedChange::Save:
        side.saved.clear();
        return timeChanges(
            side.sql,
            [&](storage::JournalStore& store, int k) { side.saved.push_back(store.addService(newService(k))); },
            side.recorded, "save_service");
    case TimedChange::Edit:
        return timeChanges(
            side.sql,
            [&](storage::JournalStore& store, int k) {
                const RecordId id = serviceEdited(run, k);
                if (!store.updateService(id, editedService(id, run, k)))
                    throw std::runtime_error("no record " + std::to_string(id) + " to edit");
            },
            side.recorded, "edit_service");
    case TimedChange::Delete:
        return timeChanges(
            side.sql,
            [&](storage::JournalStore& store, int k) {
                if (!store.removeService(side.saved.at(static_cast<std::size_t>(k))))
                    throw std::runtime_error("no saved record to delete");
            },
            side.recorded, "delete_service");
    case TimedChange::MachineEdit:
        return timeChanges(
            side.sql,
            [&](storage::JournalStore& store, int k) {
                const RecordId id = machineEdited(run, k);
                store.updateMachine(id, machineInput(id, run));
            },
            side.recorded, "edit_machine");
    }
    return 0;
}

// A server on one of the journals, and the bench's own session there to find what the server saved.
struct ExchangeSide {
    const bench::BenchServer& server;
    SqlConnection& sql;
    std::vector<RecordId> saved;
};

nlohmann::json changeCommand(const ExchangeSide& side, TimedChange kind, int run, int k) {
    const ServerFormats& formats = side.server.formats();
    switch (kind) {
    case TimedChange::Save:
        return serviceCommand("save_service", 0, newService(k), formats);
    case TimedChange::Edit: {
        const RecordId id = serviceEdited(run, k);
        return serviceCommand("edit_service", id, editedService(id, run, k), formats);
    }
    case TimedChange::Delete:
        return {{"command", "delete_service"}, {"id", std::to_string(side.saved.at(static_cast<std::size_t>(k)))}};
    case TimedChange::MachineEdit: {
        const RecordId id = machineEdited(run, k);
        const storage::MachineInput input = machineInput(id, run);
        return {{"command", "edit_machine"},
                {"id_machine", std::to_string(id)},
                {"name_machine", input.title},
                {"description_machine", input.description},
                {"inventory_machine", input.inventory},
                {"id_workshop", std::to_string(input.workshopId)}};
    }
    }
    return {};
}

// One run of one kind of change as the client sends it: seconds an exchange, the answer taken whole but not read
// (a deletion's is the journal). The records a run saves are the ones the next deletes, some of them.
double runExchanges(ExchangeSide& side, TimedChange kind, int run) {
    const int count = kind == TimedChange::Delete ? deletionsARun : exchangesARun;
    const auto start = Clock::now();
    for (int k = 0; k < count; ++k) {
        const std::string answer = side.server.post(changeCommand(side, kind, run, k));
        if (!answer.ends_with("\"success\":true}"))
            throw std::runtime_error("a change was refused: " + answer.substr(0, 300));
    }
    const double seconds = secondsSince(start) / count;
    if (kind == TimedChange::Save) {
        side.saved.clear();
        for (const auto& row :
             side.sql.query("SELECT id FROM service ORDER BY id DESC LIMIT " + std::to_string(exchangesARun)))
            side.saved.insert(side.saved.begin(), std::stoll(row.at(0).value()));
    }
    return seconds;
}

long long sqliteFileBytes(SqlConnection& sql, const std::string& location) {
    sql.query("PRAGMA wal_checkpoint(TRUNCATE)");
    return static_cast<long long>(std::filesystem::file_size(location.substr(7)));
}

// The history's table and indexes and the whole database, in bytes; the history's share unknown (-1) where SQLite
// was built without its dbstat table.
std::pair<long long, long long> historyAndWholeBytes(const Database& database) {
    SqlConnection& sql = database.sql();
    if (sql.dialect() == SqlDialect::Postgres) {
        const auto rows = sql.query(
            "SELECT pg_total_relation_size('history'), (SELECT SUM(pg_total_relation_size(c.oid)) FROM pg_class c"
            " WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND c.relkind IN "
            "('r', 'm'))");
        return {std::stoll(*rows.at(0).at(0)), std::stoll(*rows.at(0).at(1))};
    }
    const long long whole = sqliteFileBytes(sql, database.location());
    try {
        const auto rows = sql.query("SELECT SUM(pgsize) FROM dbstat WHERE name IN"
                                    " (SELECT name FROM sqlite_master WHERE tbl_name = 'history')");
        return {std::stoll(rows.at(0).at(0).value_or("0")), whole};
    } catch (const storage::StorageError&) {
        return {-1, whole};
    }
}

std::string bytesText(long long bytes) {
    if (bytes < 0)
        return "?";
    return std::to_string(bytes) + " B (" + fixed(static_cast<double>(bytes) / (1 << 20), 1) + " MiB)";
}

long long latestNumber(SqlConnection& sql) {
    return std::stoll(sql.query("SELECT MAX(number) FROM history").at(0).at(0).value());
}

// Seconds to undo, committed, the change that `change` makes and commits first.
double timeUndo(SqlConnection& sql, const std::function<void(storage::JournalStore&)>& change) {
    {
        storage::Transaction transaction(sql, true);
        storage::JournalStore store(sql, originOf(true, "bench"));
        change(store);
        transaction.commit();
    }
    const long long number = latestNumber(sql);
    const auto start = Clock::now();
    storage::Transaction transaction(sql, true);
    history::undoChange(sql, number);
    transaction.commit();
    return secondsSince(start);
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class EngineBench {
public:
    EngineBench(std::string name, std::size_t column, Table& table, std::optional<std::string> server)
        : name_(std::move(name))
        , column_(column)
        , table_(table)
        , server_(std::move(server)) {}

    void run(const std::string& withLocation, const std::string& withoutLocation) {
        progress("filling " + std::to_string(journalRecords) + " records twice");
        const Database with(withLocation);
        const Database without(withoutLocation);
        dropHistoryTriggers(without.sql());
        auto start = Clock::now();
        fillPlant(with.sql());
        fillPlant(without.sql());
        settle(with.sql());
        settle(without.sql());
        set("fill: 2 × journal (bulk)", fixed(secondsSince(start), 1) + " s");
        const auto [historyBefore, wholeBefore] = historyAndWholeBytes(with);

        progress("editing every record on both sides");
        start = Clock::now();
        editEveryRecord(with.sql(), true);
        const double editWith = secondsSince(start);
        start = Clock::now();
        editEveryRecord(without.sql(), false);
        const double editWithout = secondsSince(start);
        set("fill: every record edited (bulk)",
            fixed(editWith, 1) + " s / " + fixed(editWithout, 1) + " s = " + fixed(editWith / editWithout, 2));
        settle(with.sql());
        settle(without.sql());
        const long long changes =
            std::stoll(with.sql().query("SELECT COUNT(*) FROM history").at(0).at(0).value_or("0"));
        const auto [historyAfter, wholeAfter] = historyAndWholeBytes(with);
        const long long wholeWithout = historyAndWholeBytes(without).second;

        timeExchanges(with, without);
        timeStoreChanges(with.sql(), without.sql());
        timeReports(with, changes);
        timeUndos(with.sql());

        const std::string prefix = "size: ";
        set(prefix + "history, none", bytesText(historyBefore));
        set(prefix + "history, " + std::to_string(changes) + " changes", bytesText(historyAfter));
        if (historyAfter >= 0)
            set(prefix + "history a change",
                fixed(static_cast<double>(historyAfter - historyBefore) / static_cast<double>(changes), 0) + " B");
        set(prefix + "database, no history", bytesText(wholeBefore));
        set(prefix + "database, with the history", bytesText(wholeAfter));
        set(prefix + "database growth a change",
            fixed(static_cast<double>(wholeAfter - wholeBefore) / static_cast<double>(changes), 0) + " B");
        set(prefix + "database without triggers, edited", bytesText(wholeWithout));
    }

private:
    void progress(const std::string& what) const { std::cerr << name_ << ": " << what << std::endl; }
    void set(const std::string& row, const std::string& text) { table_.set(row, column_, text); }

    // The sides take turns run by run, kind by kind, which goes first alternating, so that what the disk and the
    // machine do meanwhile falls on both; a run's ratio compares two runs close in time. The first run of each warms
    // the caches and is not counted. `timeRun(recorded, kind, run)` gives a run's seconds a change.
    void timeSideBySide(const std::string& where, int runCount, bool judged,
                        const std::function<double(bool, TimedChange, int)>& timeRun) {
        std::map<TimedChange, std::vector<double>> timesWith, timesWithout, ratios;
        for (int run = 0; run <= runCount; ++run) {
            for (const auto& [kind, name] : timedChanges) {
                const bool withFirst = (run + static_cast<int>(kind)) % 2 == 0;
                const double first = timeRun(withFirst, kind, run);
                const double second = timeRun(!withFirst, kind, run);
                if (run == 0)
                    continue;
                const double timeWith = withFirst ? first : second;
                const double timeWithout = withFirst ? second : first;
                timesWith[kind].push_back(timeWith);
                timesWithout[kind].push_back(timeWithout);
                ratios[kind].push_back(timeWith / timeWithout);
            }
        }
        for (const auto& [kind, name] : timedChanges) {
            const double ratio = median(ratios[kind]);
            set(std::string(name) + where + ": with / without history",
                milliseconds(median(timesWith[kind])) + " / " + milliseconds(median(timesWithout[kind])) + ", " +
                    fixed(ratio, 2) + (judged ? verdict(ratio <= ratioGoal) : std::string()));
        }
    }

    // The goal: a change as the person making it waits for it.
    void timeExchanges(const Database& with, const Database& without) {
        progress("timing changes over HTTPS: " + std::to_string(exchangeRuns) + " runs a side, " +
                 std::to_string(exchangesARun) + " of each kind a run (" + std::to_string(deletionsARun) +
                 " deletions)");
        const bench::BenchServer serverWith(with.location());
        const bench::BenchServer serverWithout(without.location(), protocol::ChangeHistory::Unrecorded);
        ExchangeSide sideWith{serverWith, with.sql(), {}}, sideWithout{serverWithout, without.sql(), {}};
        timeSideBySide(" over HTTPS", exchangeRuns, true, [&](bool recorded, TimedChange kind, int run) {
            return runExchanges(recorded ? sideWith : sideWithout, kind, run);
        });
    }

    // The database's part of the same changes, where the history's share shows whole.
    void timeStoreChanges(SqlConnection& with, SqlConnection& without) {
        progress("timing changes in the database: " + std::to_string(runs) + " runs a side, " +
                 std::to_string(operationsARun) + " of each kind a run");
        TimedSide sideWith{with, true, {}}, sideWithout{without, false, {}};
        timeSideBySide(" in the database alone", runs, false, [&](bool recorded, TimedChange kind, int run) {
            return runChanges(recorded ? sideWith : sideWithout, kind, run);
        });
    }

    void timeReports(const Database& database, long long changes) {
        progress("timing the history of " + std::to_string(changes) + " changes");
        SqlConnection& sql = database.sql();
        const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
        std::vector<double> text, csv;
        long long textBytes = 0, csvBytes = 0;
        for (int run = 0; run < reportRuns; ++run) {
            storage::Transaction transaction(sql, false);
            const history::HistoryReport report(sql, {}, formats);
            CountingBuffer textBuffer;
            std::ostream textOut(&textBuffer);
            auto start = Clock::now();
            report.writeText(textOut);
            text.push_back(secondsSince(start));
            textBytes = textBuffer.bytes;

            CountingBuffer csvBuffer;
            std::ostream csvOut(&csvBuffer);
            start = Clock::now();
            report.writeCsv(csvOut);
            csv.push_back(secondsSince(start));
            csvBytes = csvBuffer.bytes;
            transaction.commit();
        }
        const auto row = [&](const std::string& what, double seconds, long long bytes) {
            set("history of " + std::to_string(changes) + ": " + what,
                fixed(seconds, 3) + " s" +
                    (bytes > 0 ? ", " + fixed(static_cast<double>(bytes) / (1 << 20), 1) + " MiB" : "") +
                    verdict(seconds < reportGoalSeconds));
        };
        row("text", median(text), textBytes);
        row("CSV, row by row", median(csv), csvBytes);
        if (!server_)
            return;
        for (const std::string format : {"text", "csv"}) {
            const auto output =
                std::filesystem::temp_directory_path() / ("history-bench-" + std::to_string(::getpid()) + "." + format);
            const std::string command = shellQuoted(*server_) + " history --database " +
                                        shellQuoted(database.location()) + " --format " + format + " --output " +
                                        shellQuoted(output.string());
            std::vector<double> seconds;
            long long bytes = 0;
            for (int run = 0; run < reportRuns; ++run) {
                const auto start = Clock::now();
                if (std::system(command.c_str()) != 0)
                    throw std::runtime_error("failed: " + command);
                seconds.push_back(secondsSince(start));
                bytes = static_cast<long long>(std::filesystem::file_size(output));
            }
            std::filesystem::remove(output);
            row("journal-server --format " + format, median(seconds), bytes);
        }
    }

    void timeUndos(SqlConnection& sql) {
        progress("timing undos");
        std::vector<double> edit, remove, add;
        for (int i = 0; i < undoRepeats; ++i) {
            const RecordId id = 1000 + i * 97;
            edit.push_back(timeUndo(sql, [&](storage::JournalStore& store) {
                store.updateService(id, serviceInput(id, i, "Правка перед отменой " + std::to_string(i)));
            }));
            remove.push_back(timeUndo(sql, [&](storage::JournalStore& store) { store.removeService(id + 50'000); }));
            add.push_back(timeUndo(sql, [&](storage::JournalStore& store) {
                store.addService(serviceInput(i, i, "Запись перед отменой " + std::to_string(i)));
            }));
        }
        const auto row = [&](const std::string& what, const std::vector<double>& seconds) {
            set("undo of " + what + " (median of " + std::to_string(undoRepeats) + ")",
                milliseconds(median(seconds)) + ", max " +
                    milliseconds(*std::max_element(seconds.begin(), seconds.end())) +
                    verdict(median(seconds) < undoGoalSeconds));
        };
        row("an edit", edit);
        row("a deletion", remove);
        row("an addition", add);
    }

    std::string name_;
    std::size_t column_;
    Table& table_;
    std::optional<std::string> server_;
};

// A schema of its own in the database of `url`, made anew, and the URL that works in it.
std::string postgresSchema(const std::string& url, const std::string& schema) {
    storage::PostgresConnection admin(url);
    admin.execute("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

void removeSqlite(const std::string& location) {
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
        std::filesystem::remove(location.substr(7) + suffix);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with("-"))) {
        std::cerr << "usage: history_bench [JOURNAL_SERVER]\n";
        return 2;
    }
    const std::optional<std::string> server = argc == 2 ? std::optional<std::string>(argv[1]) : std::nullopt;
    Table table;
    std::vector<std::string> columns{"SQLite"};
    try {
        const auto base = std::filesystem::temp_directory_path() / ("history-bench-" + std::to_string(::getpid()));
        const std::string with = "sqlite:" + base.string() + "-with.sqlite3";
        const std::string without = "sqlite:" + base.string() + "-without.sqlite3";
        try {
            EngineBench("SQLite", 0, table, server).run(with, without);
        } catch (...) {
            removeSqlite(with);
            removeSqlite(without);
            throw;
        }
        removeSqlite(with);
        removeSqlite(without);
        if (const char* url = std::getenv("JOURNAL_BENCH_POSTGRES_URL")) {
            columns.emplace_back("PostgreSQL");
            EngineBench("PostgreSQL", 1, table, server)
                .run(postgresSchema(url, "history_bench_with"), postgresSchema(url, "history_bench_without"));
        }
    } catch (const std::exception& error) {
        std::cerr << "history_bench: " << error.what() << '\n';
        table.print(columns);
        return 1;
    }
    std::cout << journalRecords << " journal records, " << machineCount << " machines; changes: median ms a change, of "
              << exchangeRuns << " runs × " << exchangesARun << " over HTTPS (× " << deletionsARun << " deletions) and "
              << runs << " runs × " << operationsARun
              << " in the database, ratio the median of the runs' ratios; goals: ratio over HTTPS ≤ " << ratioGoal
              << ", history < " << reportGoalSeconds << " s, undo < " << undoGoalSeconds << " s\n";
    table.print(columns);
    return 0;
}
