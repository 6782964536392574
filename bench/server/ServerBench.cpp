// Times the journal list with 100,000 records and 1,000 sequential saves, over real HTTPS, on SQLite and on
// PostgreSQL (set JOURNAL_BENCH_POSTGRES_URL, e.g. postgresql://postgres@127.0.0.1:5432/postgres).
#include "BenchServer.h"
#include "storage/JournalStore.h"
#include "storage/PostgresConnection.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

using namespace journal;
using bench::BenchServer;
using nlohmann::json;

constexpr int journalSize = 100000;
constexpr int sequentialSaves = 1000;

// Loads a plant straight into the database: 8 workshops, 200 machines, 50 repairmen, `records` journal records.
std::pair<storage::RecordId, storage::RecordId> fillPlant(storage::ConnectionPool& database, int records) {
    auto connection = database.acquire();
    storage::JournalStore store(*connection);
    connection->begin(true);
    std::vector<storage::RecordId> workshops, machines, repairmen;
    for (int i = 0; i < 8; ++i)
        workshops.push_back(store.addWorkshop({"Цех №" + std::to_string(i + 1), "Корпус", {1970 + i, 1, 1}}));
    for (int i = 0; i < 200; ++i)
        machines.push_back(store.addMachine({"Станок " + std::to_string(i), "Описание станка",
                                             "ИН-" + std::to_string(i), workshops[i % workshops.size()]}));
    for (int i = 0; i < 50; ++i)
        repairmen.push_back(store.addRepairman({"Фамилия" + std::to_string(i), "Имя", "Отчество", "Слесарь"}));
    for (int i = 0; i < records; ++i) {
        storage::ServiceInput service;
        service.machineId = machines[i % machines.size()];
        service.description = "Замена подшипников шпинделя, регулировка зазоров, запись " + std::to_string(i);
        // Two repairmen, seven apart, per record; record 45 takes the 46th and the 3rd.
        service.repairmanIds = {repairmen[i % repairmen.size()], repairmen[(i + 7) % repairmen.size()]};
        // Years 2000 to 2024, days up to 28 so every date exists, and minutes i mod 60 so start
        // times vary within the hour.
        service.start = {{2000 + i % 25, 1 + i % 12, 1 + i % 28}, {8, i % 60, 0}};
        // Every tenth record, starting with record 0, stays unfinished.
        if (i % 10 != 0)
            service.finish = DateTime{service.start.date, {17, 0, 0}};
        store.addService(service);
    }
    connection->commit();
    return {machines.front(), repairmen.front()};
}

// Returns the database location for one benchmark. For SQLite it is a file in the temp directory
// named by process id. For PostgreSQL it is empty when the variable is unset, which callers turn
// into a skip. Otherwise the journal_bench schema is dropped and recreated, so each benchmark
// starts from an empty schema.
std::string location(bool postgres) {
    if (!postgres)
        return "sqlite:" +
               (std::filesystem::temp_directory_path() / ("journal-bench-" + std::to_string(::getpid()) + ".sqlite3"))
                   .string();
    const char* url = std::getenv("JOURNAL_BENCH_POSTGRES_URL");
    if (url == nullptr)
        return {};
    storage::PostgresConnection admin(url);
    admin.execute("DROP SCHEMA IF EXISTS journal_bench CASCADE; CREATE SCHEMA journal_bench");
    return std::string(url) + (std::string_view(url).find('?') == std::string_view::npos ? "?" : "&") +
           "options=-csearch_path%3Djournal_bench";
}

// Deletes the database file with its -wal and -shm companions. substr(7) strips the seven
// characters of "sqlite:".
void removeSqliteFiles(const std::string& where) {
    if (!where.starts_with("sqlite:"))
        return;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(where.substr(7) + suffix);
}

// Rewrites one record's description with its own value, so the row is written without its content
// changing.
constexpr const char* saveChange = "UPDATE service SET description = description WHERE id = 1";
constexpr const char* everyWorkshopChange = "UPDATE workshop SET title = title";

// Unchanged, the journal is answered from the one the server kept; right after `change` (untimed) the records it
// touched are read and written again: one record's after a save, every record's after every workshop changed.
void allService(benchmark::State& state, bool postgres, const char* change) {
    const std::string where = location(postgres);
    if (where.empty()) {
        state.SkipWithError("set JOURNAL_BENCH_POSTGRES_URL to time PostgreSQL");
        return;
    }
    {
        // The server lives in this block, so it is destroyed, and its database closed, before the
        // files are removed.
        BenchServer server(where);
        fillPlant(server.database(), journalSize);
        for (auto _ : state) {
            if (change) {
                // Only the all_service request is timed; the change before it runs with the clock
                // paused.
                state.PauseTiming();
                server.database().acquire()->query(change, {});
                state.ResumeTiming();
            }
            const json answer = server.send({{"command", "all_service"}});
            // Every iteration checks that all 100,000 records came back.
            if (answer.at("data").size() != journalSize)
                state.SkipWithError("the journal lost records");
        }
        state.counters["records"] = journalSize;
    }
    removeSqliteFiles(where);
}

void saveService(benchmark::State& state, bool postgres) {
    const std::string where = location(postgres);
    if (where.empty()) {
        state.SkipWithError("set JOURNAL_BENCH_POSTGRES_URL to time PostgreSQL");
        return;
    }
    {
        BenchServer server(where);
        // Zero records: the saves start from an empty journal with only workshops, machines and
        // repairmen.
        const auto [machine, repairman] = fillPlant(server.database(), 0);
        // ids_repairman_service holds a JSON object serialised to text, nested inside the command.
        const json command = {{"id_service", "0"},
                              {"command", "save_service"},
                              {"id_machine_service", std::to_string(machine)},
                              {"description_service", " Плановый осмотр"},
                              {"ids_repairman_service", json{{"ids_repairman", {std::to_string(repairman)}}}.dump()},
                              {"start_date_service", "10.03.2024"},
                              {"start_time_service", "08:30:00"}};
        for (auto _ : state) {
            // All 1,000 saves run in the single iteration (Iterations(1)), one after another, each
            // a separate request. The reported time covers all of them.
            for (int i = 0; i < sequentialSaves; ++i)
                if (!server.send(command).contains("success"))
                    state.SkipWithError("a save was refused");
        }
        state.counters["saves"] = sequentialSaves;
    }
    removeSqliteFiles(where);
}

// Five iterations, timed by wall clock, so work outside the benchmark thread counts too.
BENCHMARK_CAPTURE(allService, sqlite_100000_records, false, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(allService, sqlite_100000_records_after_a_save, false, saveChange)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(allService, sqlite_100000_records_after_every_workshop_changed, false, everyWorkshopChange)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(allService, postgresql_100000_records, true, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(allService, postgresql_100000_records_after_a_save, true, saveChange)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(allService, postgresql_100000_records_after_every_workshop_changed, true, everyWorkshopChange)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveService, sqlite_1000_sequential, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(saveService, postgresql_1000_sequential, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
