// What remembering each workstation's bases and checking an edit against the history cost, side by side in one run:
// the directories' lists and a journal record's opening, compressed as the client takes them, with a workstation's
// address (its base remembered) and without one (nothing remembered), and an edit with a base (one look-up in the
// history) and without.
//   overwrite_bench     (SQLite; PostgreSQL too when JOURNAL_BENCH_POSTGRES_URL is set)
#include "protocol/Protocol.h"
#include "storage/ConnectionPool.h"
#include "storage/JournalStore.h"
#include "storage/PostgresConnection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

using namespace journal;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
constexpr const char* key = "key";

// 20 workshops, 2,000 machines, 200 repairmen and 20,000 journal records, each recorded in the history.
void fill(storage::ConnectionPool& database) {
    auto sql = database.acquire();
    storage::JournalStore store(*sql, storage::ChangeOrigin{"10.0.0.1", "import", std::nullopt});
    // All inserts share one transaction, committed at the end, so the 20,000 records and their
    // history land in one commit rather than one each.
    sql->begin(true);
    std::vector<storage::RecordId> workshops, machines, repairmen;
    for (int i = 0; i < 20; ++i)
        workshops.push_back(store.addWorkshop({"Цех №" + std::to_string(i), "Корпус", {1970, 1, 1}}));
    for (int i = 0; i < 2000; ++i)
        machines.push_back(store.addMachine(
            {"Станок " + std::to_string(i), "Описание", "ИН-" + std::to_string(i), workshops[i % 20]}));
    for (int i = 0; i < 200; ++i)
        repairmen.push_back(store.addRepairman({"Фамилия" + std::to_string(i), "Имя", "Отчество", "Слесарь"}));
    for (int i = 0; i < 20'000; ++i) {
        storage::ServiceInput service;
        // Records go round robin over the machines: record i belongs to machine i mod 2000, so
        // record 2001 goes to the second machine and each machine gets ten records.
        service.machineId = machines[static_cast<std::size_t>(i) % machines.size()];
        service.description = "Замена подшипников, запись " + std::to_string(i);
        service.repairmanIds = {repairmen[static_cast<std::size_t>(i) % repairmen.size()]};
        // Months run 1 to 12 and days 1 to 28, so every date exists; record 13, for example,
        // starts on 14 February 2024 at 08:00.
        service.start = {{2024, 1 + i % 12, 1 + i % 28}, {8, 0, 0}};
        store.addService(service);
    }
    sql->commit();
}

// Sorts the run times and returns the middle one, index runs / 2. For 41 runs that is the 21st
// fastest, so a few slow or fast outliers do not move it.
double medianMicroseconds(int runs, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void bench(const std::string& engine, const std::string& location) {
    const auto database = storage::openDatabase(location);
    fill(*database);
    const protocol::Protocol protocol(*database, formats, key);
    // Sends the command as JSON text with the key, asking for a gzip answer as the client takes
    // it. An empty client means no address. Any outcome but Success throws, so a refused command
    // can never pass as a fast one.
    const auto ask = [&](const json& command, const std::string& client) {
        const protocol::Answer answer =
            protocol.answer(command.dump(), std::string(key), {}, JsonText::Encoding::Gzip, client);
        if (answer.outcome != protocol::Outcome::Success)
            throw std::runtime_error(command.dump() + " was not carried out: " + json(answer.body).dump());
    };
    std::cout << engine << ": 2,000 machines, 20,000 journal records, each in the history\n";
    std::printf("  %-44s %14s %14s %7s\n", "median of 41, in process", "no address", "an address", "ratio");
    // The three all_ commands read whole directory lists. uid_service reads one journal record's
    // opening, here record 1000.
    const json reads[] = {{{"command", "all_machine"}},
                          {{"command", "all_workshop"}},
                          {{"command", "all_repairman"}},
                          {{"command", "uid_service"}, {"id_service", "1000"}}};
    for (const json& command : reads) {
        double without = 0, with = 0;
        // The sides take turns, so that a busy spell of the machine slows both.
        for (int round = 0; round < 5; ++round) {
            without += medianMicroseconds(41, [&] { ask(command, {}); });
            with += medianMicroseconds(41, [&] { ask(command, "127.0.0.1"); });
        }
        // The ratio is the address side over the empty one, so a value above 1 is what remembering
        // the base costs.
        std::printf("  %-44s %11.0f µs %11.0f µs %7.2f\n", command.at("command").get<std::string>().c_str(),
                    without / 5, with / 5, with / without);
    }
    // Each round gives machine 7 a name with a new number, so every edit carries a real change
    // while the other fields stay the same.
    const auto edit = [](int round) {
        return json{{"command", "edit_machine"},
                    {"id_machine", "7"},
                    {"name_machine", "Станок " + std::to_string(round)},
                    {"description_machine", ""},
                    {"inventory_machine", "ИН-7"},
                    {"id_workshop", "1"}};
    };
    int round = 0;
    const double unchecked = medianMicroseconds(41, [&] { ask(edit(++round), "127.0.0.9"); });
    ask({{"command", "all_machine"}}, "127.0.0.1");
    // round goes on from 41, so the checked names never repeat those of the unchecked edits.
    const double checked = medianMicroseconds(41, [&] { ask(edit(++round), "127.0.0.1"); });
    std::printf("  %-44s %11.0f µs %11.0f µs %7.2f\n", "edit_machine (no base / a base to check)", unchecked, checked,
                checked / unchecked);
}

} // namespace

int main() {
    try {
        // The process id in the name keeps runs started at the same time apart.
        const auto directory = std::filesystem::temp_directory_path() / ("overwrite-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        bench("SQLite", "sqlite:" + (directory / "journal.sqlite3").string());
        // Runs only when bench returns; an exception goes straight to the catch below.
        std::filesystem::remove_all(directory);
        if (const char* base = std::getenv("JOURNAL_BENCH_POSTGRES_URL")) {
            const std::string schema = "overwrite_bench_" + std::to_string(getpid());
            storage::PostgresConnection(base).execute("CREATE SCHEMA " + schema);
            bench("PostgreSQL", std::string(base) + (std::string(base).find('?') == std::string::npos ? "?" : "&") +
                                    "options=-csearch_path%3D" + schema);
            // CASCADE also drops the tables the bench created inside the schema.
            storage::PostgresConnection(base).execute("DROP SCHEMA " + schema + " CASCADE");
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "overwrite_bench: " << error.what() << "\n";
        return 1;
    }
}
