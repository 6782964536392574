// The reliability report of a year of 100,000 journal records on 1,000 machines, each way beside its goal:
//   reliability_bench [JOURNAL_SERVER]
// through the protocol (the command's answer, compressed as the client takes it), through `journal-server report`
// when the executable is given, and the plain way, one SQL query a machine, for comparison. SQLite, and PostgreSQL
// too when JOURNAL_BENCH_POSTGRES_URL is set (a throwaway schema there).
#include "protocol/Protocol.h"
#include "reliability/Report.h"
#include "storage/ConnectionPool.h"
#include "storage/PostgresConnection.h"
#include "storage/Transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace journal;
using Clock = std::chrono::steady_clock;

constexpr int machines = 1000;
constexpr int records = 100'000;
// Each timed way is printed as "met" or "MISSED" against this many seconds.
constexpr double goalSeconds = 0.5;
const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");

// Sorts the times and takes the middle one: with 7 runs the fourth, with 3 the second, with 5 the
// third.
double medianSeconds(int runs, const std::function<void()>& run) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// 2025 of a plant: a record every few minutes of the year, a repair of half an hour to ten, one in fifty unfinished.
void fill(storage::ConnectionPool& database) {
    auto sql = database.acquire();
    // PostgreSQL numbers the rows with generate_series, and SQLite counts 1..n with a recursive
    // CTE. Both branches insert the same machines and records.
    const bool postgres = sql->dialect() == storage::SqlDialect::Postgres;
    sql->begin(true);
    // Machines alternate between the two workshops through min(id) + i % 2: odd i takes min(id) +
    // 1, even i takes min(id).
    sql->execute("INSERT INTO workshop (title, description, at_construct, at_create, at_update) VALUES "
                 "('Цех №1', '', '1970-01-01', '2025-01-01 00:00:00', '2025-01-01 00:00:00'),"
                 "('Цех №2', '', '1970-01-01', '2025-01-01 00:00:00', '2025-01-01 00:00:00')");
    if (postgres) {
        sql->execute("INSERT INTO machine (title, description, inventory, workshop_id, at_create, at_update) SELECT "
                     "'Станок №' || i, '', 'ИН-' || i, (SELECT min(id) FROM workshop) + i % 2, '2025-01-01 00:00:00', "
                     "'2025-01-01 00:00:00' FROM generate_series(1, " +
                     std::to_string(machines) + ") i");
        // Record i goes to machine min(id) + (i*13) mod 1000. Since 13 and 1000 share no factor,
        // each block of 1000 records hits every machine once, so each machine gets 100. The start
        // is (i*311) mod 525000 minutes after 2025-01-01. The finish is 30 + i mod 570 minutes
        // later. So i=1 runs 05:11 to 05:42, and every 50th record stays unfinished.
        sql->execute("INSERT INTO service (machine_id, description, start_at, finish_at) SELECT "
                     "(SELECT min(id) FROM machine) + i * 13 % " +
                     std::to_string(machines) +
                     ", 'Ремонт ' || i, to_char(timestamp '2025-01-01' + (i * 311 % 525000) * interval '1 minute', "
                     "'YYYY-MM-DD HH24:MI:SS'), CASE WHEN i % 50 = 0 THEN NULL ELSE to_char(timestamp '2025-01-01' + "
                     "(i * 311 % 525000 + 30 + i % 570) * interval '1 minute', 'YYYY-MM-DD HH24:MI:SS') END "
                     "FROM generate_series(1, " +
                     std::to_string(records) + ") i");
    } else {
        // Same rows as the PostgreSQL branch. strftime writes the same 'YYYY-MM-DD HH:MM:SS' text,
        // which sorts in time order when compared as text.
        sql->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(machines) +
                     ") INSERT INTO machine (title, description, inventory, workshop_id, at_create, at_update) SELECT "
                     "'Станок №' || i, '', 'ИН-' || i, (SELECT min(id) FROM workshop) + i % 2, '2025-01-01 00:00:00', "
                     "'2025-01-01 00:00:00' FROM n");
        sql->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(records) +
                     ") INSERT INTO service (machine_id, description, start_at, finish_at) SELECT "
                     "(SELECT min(id) FROM machine) + i * 13 % " +
                     std::to_string(machines) +
                     ", 'Ремонт ' || i, strftime('%Y-%m-%d %H:%M:%S', '2025-01-01', '+' || (i * 311 % 525000) || "
                     "' minutes'), CASE WHEN i % 50 = 0 THEN NULL ELSE strftime('%Y-%m-%d %H:%M:%S', '2025-01-01', "
                     "'+' || (i * 311 % 525000 + 30 + i % 570) || ' minutes') END FROM n");
    }
    sql->commit();
    // Runs after commit because PostgreSQL refuses VACUUM inside a transaction block. ANALYZE
    // gives the planner statistics for the freshly loaded tables.
    if (postgres)
        sql->execute("VACUUM ANALYZE");
}

// The same figures, a query for each machine's records.
std::int64_t plainDowntime(storage::ConnectionPool& database, const reliability::ReportPeriod& period) {
    auto sql = database.acquire();
    storage::Transaction transaction(*sql, false);
    std::int64_t downtime = 0;
    for (const storage::SqlRow& machine : sql->query("SELECT id FROM machine")) {
        std::vector<reliability::Stoppage> stoppages;
        for (const storage::SqlRow& row :
             sql->query("SELECT start_at, finish_at FROM service WHERE machine_id = ? AND start_at < ? AND "
                        "(finish_at IS NULL OR finish_at >= ?)",
                        {machine.at(0), toIso(period.end), toIso(period.start)})) {
            // A NULL finish stays nullopt, leaving the unfinished stoppage for machineTally to
            // count.
            reliability::Stoppage stoppage{secondsSinceEpoch(*dateTimeFromIso(*row.at(0))), std::nullopt};
            if (row.at(1))
                stoppage.finish = secondsSinceEpoch(*dateTimeFromIso(*row.at(1)));
            stoppages.push_back(stoppage);
        }
        downtime += reliability::machineTally(stoppages, period.span()).downtime;
    }
    return downtime;
}

void bench(const std::string& engine, const std::string& location, const char* server) {
    const auto database = storage::openDatabase(location);
    fill(*database);
    const reliability::ReportPeriod period({2025, 1, 1}, {2025, 12, 31}, {{2030, 1, 1}, {}}, formats);
    const protocol::Protocol protocol(*database, formats, "key");
    const std::string command = R"({"command":"reliability","from_date":"01.01.2025","to_date":"31.12.2025"})";
    std::size_t answerBytes = 0;
    // Times the whole command through Protocol::answer, including gzip. answerBytes keeps the
    // compressed body size of the last run.
    const double viaProtocol = medianSeconds(7, [&] {
        answerBytes = protocol.answer(command, std::string("key"), {}, JsonText::Encoding::Gzip).body.size();
    });
    std::int64_t downtime = 0;
    const double plain = medianSeconds(3, [&] { downtime = plainDowntime(*database, period); });
    std::int64_t reported = 0;
    {
        auto sql = database->acquire();
        storage::Transaction transaction(*sql, false);
        // Untimed reference figure: the report's own total downtime, read in one transaction,
        // which the plain way must equal.
        reported = reliability::reliabilityReport(reliability::readPlant(*sql, period), period).total.downtime;
    }
    std::cout << engine << ": " << records << " records of " << machines << " machines in 2025\n";
    std::printf("  through the protocol, to the compressed answer (%zu bytes): %.3f s (goal <= %.1f s: %s)\n",
                answerBytes, viaProtocol, goalSeconds, viaProtocol <= goalSeconds ? "met" : "MISSED");
    if (server != nullptr) {
        // The location is quoted for the shell, and the CSV goes to /dev/null, so the time covers
        // process start, reading and writing but no terminal output.
        const std::string cli = std::string(server) + " report --database '" + location +
                                "' --from 01.01.2025 --to 31.12.2025 --format csv >/dev/null";
        const double viaCli = medianSeconds(5, [&] {
            // A nonzero exit throws, and main then ends the whole bench with status 1.
            if (std::system(cli.c_str()) != 0)
                throw std::runtime_error("failed: " + cli);
        });
        std::printf("  journal-server report, the whole process: %.3f s (goal <= %.1f s: %s)\n", viaCli, goalSeconds,
                    viaCli <= goalSeconds ? "met" : "MISSED");
    }
    std::printf("  the plain way, a query a machine: %.3f s, %.1f times the protocol's; the same downtime: %s\n", plain,
                plain / viaProtocol, downtime == reported ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto directory =
            std::filesystem::temp_directory_path() / ("reliability-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        // argv[1], when given, is the server executable for the CLI timing; without it only the
        // protocol and plain ways run.
        bench("SQLite", "sqlite:" + (directory / "journal.sqlite3").string(), argc > 1 ? argv[1] : nullptr);
        std::filesystem::remove_all(directory);
        if (const char* base = std::getenv("JOURNAL_BENCH_POSTGRES_URL")) {
            const std::string schema = "reliability_bench_" + std::to_string(getpid());
            storage::PostgresConnection(base).execute("CREATE SCHEMA " + schema);
            const std::string url = std::string(base) + (std::string(base).find('?') == std::string::npos ? "?" : "&") +
                                    "options=-csearch_path%3D" + schema;
            bench("PostgreSQL", url, argc > 1 ? argv[1] : nullptr);
            storage::PostgresConnection(base).execute("DROP SCHEMA " + schema + " CASCADE");
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "reliability_bench: " << error.what() << "\n";
        return 1;
    }
}
