/*
 * Drives Protocol::answer over a ConnectionPool whose sessions are scripted, droppable or real,
 * and checks how failures inside a command reach the answer. Scripted sessions share one Script
 * that counts begins, queries and commits and may throw at a chosen call. Each fault case then
 * checks the outcome, the user-facing error, that the internal fault text is kept apart, and how
 * many attempts ran. Serialization conflicts run again up to Protocol::maxAttempts, a session
 * dropped before any of the command was sent is replaced, and unreachable or locked real databases
 * are answered as unavailable.
 */
#include "protocol/Protocol.h"
#include "storage/PostgresConnection.h"
#include "storage/SqliteConnection.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace journal::protocol {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

constexpr const char* key = "QmWrTsXnPdKa";

const json saveWorkshop = {{"command", "save_workshop"},
                           {"id_workshop", "0"},
                           {"name_workshop", "Цех №1"},
                           {"description_workshop", ""},
                           {"date_workshop", "01.02.1990"}};

// A new Protocol for each call, with the same key; only the pool carries state between calls, and
// the dropped-session test depends on that.
Answer send(storage::ConnectionPool& pool, const json& command) {
    const Protocol protocol(pool, ServerFormats("dd.MM.yyyy", "HH:mm:ss"), key);
    return protocol.answer(command.dump(), key);
}

// A session whose calls count and may fail; every statement answers one row holding "1".
struct Script {
    // Called at each counted call with the call's name and its running count; the default never
    // throws.
    std::function<void(std::string_view call, int count)> fault = [](std::string_view, int) {};
    int begins = 0;
    int queries = 0;
    int commitCalls = 0;
    // commitCalls counts every commit attempt and commits only those the fault let through,
    // because the fault runs first.
    int commits = 0; // that went through
};

class ScriptedConnection final : public storage::SqlConnection {
public:
    explicit ScriptedConnection(Script& script)
        : script_(script) {}

    std::vector<storage::SqlRow> query(std::string_view, const storage::SqlParams&) override {
        script_.fault("query", ++script_.queries);
        return {{"1"}};
    }
    void execute(std::string_view) override {}
    void begin(bool) override { script_.fault("begin", ++script_.begins); }
    void commit() override {
        script_.fault("commit", ++script_.commitCalls);
        ++script_.commits;
    }
    void rollback() noexcept override {}
    bool isUsable() const override { return true; }
    storage::SqlDialect dialect() const override { return storage::SqlDialect::Sqlite; }

private:
    Script& script_;
};

// Throws a copy of fault at each call named where whose count is at most upTo; with the default of
// 1000 it throws on every call a test makes, with 1 only on the first, so a retry then succeeds.
template <typename Fault>
std::function<void(std::string_view, int)> throwAt(std::string_view where, Fault fault, int upTo = 1000) {
    return [=](std::string_view call, int count) {
        if (call == where && count <= upTo)
            throw fault;
    };
}

struct FaultCase {
    const char* name;
    std::function<void(std::string_view, int)> fault;
    Outcome outcome;
    std::string_view message; // empty for a success
    int begins;
    int commits;
};

// Lets gtest print a case by its name.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class InternalFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InternalFaults, AreToldApartAndNeverReportedAsSuccess) {
    const FaultCase& fault = GetParam();
    Script script;
    script.fault = fault.fault;
    // Every session the pool opens shares the one Script, so counts add up across retries.
    storage::ConnectionPool pool([&] { return std::make_unique<ScriptedConnection>(script); });

    const Answer answer = send(pool, saveWorkshop);

    EXPECT_EQ(answer.outcome, fault.outcome);
    EXPECT_EQ(answer.command, "save_workshop");
    if (fault.message.empty()) {
        EXPECT_EQ(answer.body, json({{"success", true}}));
        EXPECT_EQ(answer.fault, "");
    } else {
        EXPECT_EQ(answer.body, json({{"error", fault.message}}));
        // On failure the body holds only the user message, while the fault field keeps the
        // internal detail.
        EXPECT_NE(answer.fault, "");
    }
    EXPECT_EQ(script.begins, fault.begins);
    EXPECT_EQ(script.commits, fault.commits);
}

// Example: in ConflictOnceIsRunAgain the first query throws a conflict and the command runs again,
// so begins is 2 and commits is 1. A conflict every time stops after maxAttempts begins with no
// commit. ConnectionLostAtCommit counts no commit because the fault throws before the count. Any
// other exception, even a plain int, gets commandFailedMessage.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternalFaults,
    ::testing::Values(
        FaultCase{"ConnectionLostAtBegin", throwAt("begin", storage::DatabaseUnavailable("connection lost")),
                  Outcome::Failed, databaseUnavailableMessage, 1, 0},
        FaultCase{"LockedPastTheWait", throwAt("query", storage::DatabaseUnavailable("database is locked")),
                  Outcome::Failed, databaseUnavailableMessage, 1, 0},
        FaultCase{"ConnectionLostAtCommit", throwAt("commit", storage::DatabaseUnavailable("connection lost")),
                  Outcome::Failed, databaseUnavailableMessage, 1, 0},
        FaultCase{"DiskFull", throwAt("query", storage::DiskFull("database or disk is full")), Outcome::DiskFull,
                  diskFullMessage, 1, 0},
        FaultCase{"StatementFails", throwAt("query", storage::StorageError("no such table: workshop")), Outcome::Failed,
                  commandFailedMessage, 1, 0},
        FaultCase{"ServerBug", throwAt("query", std::out_of_range("map::at")), Outcome::Failed, commandFailedMessage, 1,
                  0},
        FaultCase{"UnknownException", throwAt("query", 42), Outcome::Failed, commandFailedMessage, 1, 0},
        FaultCase{"ConflictOnceIsRunAgain",
                  throwAt("query", storage::SerializationConflict("concurrent update"), 1),
                  Outcome::Success,
                  {},
                  2,
                  1},
        FaultCase{"ConflictAtCommitIsRunAgain",
                  throwAt("commit", storage::SerializationConflict("concurrent update"), 1),
                  Outcome::Success,
                  {},
                  2,
                  1},
        FaultCase{"ConflictEveryTimeIsAnswered", throwAt("query", storage::SerializationConflict("concurrent update")),
                  Outcome::Failed, databaseUnavailableMessage, Protocol::maxAttempts, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A session of the pool that the database dropped: while it was idle (a restart), its BEGIN fails before anything
// of the command was sent, and the command runs on a fresh session; once the command's statements were sent, it
// is answered as unreachable and never run again.
class DroppableConnection final : public storage::SqlConnection {
public:
    enum class Drop { Never, AtBegin, AtQuery };

    explicit DroppableConnection(Script& script)
        : script_(script) {}

    std::vector<storage::SqlRow> query(std::string_view, const storage::SqlParams&) override {
        ++script_.queries;
        failAt(Drop::AtQuery);
        return {{"1"}};
    }
    void execute(std::string_view) override {}
    void begin(bool) override {
        ++script_.begins;
        failAt(Drop::AtBegin);
    }
    void commit() override { ++script_.commits; }
    void rollback() noexcept override {}
    // Reports false once a drop has fired.
    bool isUsable() const override { return !broken_; }
    storage::SqlDialect dialect() const override { return storage::SqlDialect::Sqlite; }

    // Set from outside after the first command to make this session fail at the chosen point;
    // every session starts as Never.
    Drop drop = Drop::Never;

private:
    void failAt(Drop where) {
        if (drop == where) {
            // Marked broken before the throw, so isUsable already answers false while the
            // exception unwinds.
            broken_ = true;
            throw storage::DatabaseUnavailable("server closed the connection unexpectedly");
        }
    }

    Script& script_;
    bool broken_ = false;
};

struct DroppedSession {
    const char* what;
    DroppableConnection::Drop drop;
    Outcome outcome;
    // Counts begins of the second command only; opened counts sessions over both commands.
    int begins; // of the second command
    int opened; // sessions in all
};

TEST(DroppedSessions, AreReplacedOnlyWhileNothingOfTheCommandWasSent) {
    // At BEGIN, the failed BEGIN plus one on a new session make 2 begins and 2 sessions; after
    // BEGIN there is one begin, no new session, and a failure.
    const DroppedSession cases[] = {
        {"at its BEGIN", DroppableConnection::Drop::AtBegin, Outcome::Success, 2, 2},
        {"after its BEGIN", DroppableConnection::Drop::AtQuery, Outcome::Failed, 1, 1},
    };
    for (const DroppedSession& dropped : cases) {
        SCOPED_TRACE(dropped.what);
        Script script;
        std::vector<DroppableConnection*> opened;
        storage::ConnectionPool pool([&] {
            auto connection = std::make_unique<DroppableConnection>(script);
            opened.push_back(connection.get());
            return connection;
        });
        ASSERT_EQ(send(pool, saveWorkshop).outcome, Outcome::Success);
        const int beginsBefore = script.begins;

        // The first command opened a single session, as the after-BEGIN case's count of 1 shows,
        // so back() is the session the pool hands out next.
        opened.back()->drop = dropped.drop;
        const Answer answer = send(pool, saveWorkshop);

        EXPECT_EQ(answer.outcome, dropped.outcome);
        if (dropped.outcome == Outcome::Failed) {
            EXPECT_EQ(answer.body, json({{"error", databaseUnavailableMessage}}));
        }
        EXPECT_EQ(script.begins - beginsBefore, dropped.begins);
        EXPECT_EQ(opened.size(), static_cast<std::size_t>(dropped.opened));
    }
}

// Real sessions that cannot be opened: the database is unreachable, not the command broken.
TEST(UnreachableDatabase, IsToldAsSuch) {
    // A folder that does not exist and port 1 make each opener fail.
    const std::vector<std::pair<const char*, storage::ConnectionPool::Opener>> openers = {
        {"SQLite file in a missing folder",
         [] { return std::make_unique<storage::SqliteConnection>("/nonexistent-journal-folder/journal.sqlite3"); }},
        {"PostgreSQL on a port where nothing listens",
         [] { return std::make_unique<storage::PostgresConnection>("postgresql://journal@127.0.0.1:1/journal"); }},
    };
    for (const auto& [name, opener] : openers) {
        storage::ConnectionPool pool(opener);
        const Answer answer = send(pool, saveWorkshop);
        EXPECT_EQ(answer.outcome, Outcome::Failed) << name;
        EXPECT_EQ(answer.body, json({{"error", databaseUnavailableMessage}})) << name;
        // The fault keeps the text of the opener's error.
        EXPECT_THAT(answer.fault, HasSubstr("cannot")) << name;
    }
}

// Another program holds the write lock of the SQLite file past the server's wait.
TEST(LockedSqliteFile, WritersAreToldTheDatabaseIsBusyWhileReadersGoOn) {
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder.
    std::string folder = (std::filesystem::temp_directory_path() / "journal-faults.XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/journal.sqlite3";
    storage::openDatabase("sqlite:" + path);
    storage::ConnectionPool pool(
        [&] { return std::make_unique<storage::SqliteConnection>(path, std::chrono::milliseconds(20)); });
    storage::SqliteConnection holder(path);

    // The holder takes the write lock and keeps it until its rollback.
    holder.execute("BEGIN IMMEDIATE");
    const Answer whileLocked = send(pool, saveWorkshop);
    const Answer readWhileLocked = send(pool, {{"command", "all_workshop"}});
    holder.rollback();
    // Once the lock is released the same save goes through, so the refusal came from the lock
    // alone.
    const Answer afterwards = send(pool, saveWorkshop);

    EXPECT_EQ(whileLocked.outcome, Outcome::Failed);
    EXPECT_EQ(whileLocked.body, json({{"error", databaseUnavailableMessage}}));
    EXPECT_EQ(readWhileLocked.outcome, Outcome::Success);
    EXPECT_EQ(afterwards.outcome, Outcome::Success);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace journal::protocol
