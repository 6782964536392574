/*
 * Sends the server hostile commands, literal-match searches, broken transports, competing writers
 * and database faults, and checks that each one gets a JSON error or the right data while the
 * journal stays as it was. Every test starts from the fixture's single workshop, machine,
 * repairman and service, so counts such as one journal entry or one search hit follow from that
 * state. Some tests break the database on purpose by renaming a table, capping pages or
 * terminating sessions. Each of them undoes the break, or checks that the server recovers, before
 * its assertions.
 */
#include "ServerHarness.h"
#include "storage/PostgresConnection.h"

#include <gmock/gmock.h>
#include <regex>
#include <sstream>
#include <thread>

namespace journal::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class HostileInput : public ServerTest {
protected:
    // The name holds a percent sign and an underscore, so a literal search for "100%" finds
    // exactly this workshop, while LIKE wildcards left unescaped would match every name.
    std::string workshop = server.addWorkshop("Цех 100%_готов");
    std::string machine = server.addMachine(workshop);
    std::string repairman = server.addRepairman();
    // This is the journal's only service, which is why the counts below expect one entry.
    std::string service = server.addService(machine, {repairman}, "10.03.2024");

    // Counts the entries in the data array of all_service.
    std::size_t journalSize() const { return server.send({{"command", "all_service"}}).at("data").size(); }
};

TEST_P(HostileInput, InjectedSqlNeverReachesTheDatabase) {
    // Each command puts SQL text where the server expects a column name, a sort direction or a
    // numeric id, so each must be refused before any query is built.
    const json attacks[] = {
        {{"command", "sort_service"}, {"field", "S.id; DROP TABLE service; --"}, {"path", "asc"}},
        {{"command", "sort_service"}, {"field", "(SELECT 1)"}, {"path", "asc"}},
        {{"command", "sort_machine"}, {"field", "m.Id"}, {"path", "asc; DELETE FROM machine"}},
        {{"command", "delete_service"}, {"id", "1 OR 1=1"}},
        {{"command", "uid_service"}, {"id_service", service + "; DROP TABLE service"}},
        {{"command", "delete_repairman"}, {"id", "0x1"}},
    };
    for (const json& attack : attacks) {
        const json answer = server.send(attack);
        EXPECT_TRUE(answer.contains("error")) << attack.dump();
        EXPECT_FALSE(answer.contains("success")) << attack.dump();
    }
    // The journal still holds exactly its one service, so no injected DELETE or DROP ran.
    EXPECT_EQ(journalSize(), 1u);
}

TEST_P(HostileInput, SearchTextIsMatchedLiterally) {
    // A quote that would close a string literal in SQL text must find nothing when matched
    // literally.
    const json quote = server.send({{"command", "search_workshop"}, {"search", "' OR '1'='1"}});
    const json percent = server.send({{"command", "search_workshop"}, {"search", "100%"}});
    // As LIKE patterns, "%%%" and "___" would match every name of three or more characters;
    // matched literally they match none.
    const json wildcard = server.send({{"command", "search_workshop"}, {"search", "%%%"}});
    const json underscore = server.send({{"command", "search_workshop"}, {"search", "___"}});

    EXPECT_EQ(quote.at("data"), json::array());
    EXPECT_EQ(percent.at("data").size(), 1u);
    EXPECT_EQ(wildcard.at("data"), json::array());
    EXPECT_EQ(underscore.at("data"), json::array());
}

TEST_P(HostileInput, TextsAreStoredAsSent) {
    // Mixes quotes, a backslash, a comment marker, markup and a four-byte emoji, so any escaping
    // or truncation on the way would change the stored text.
    const std::string tricky = "O'Brien \"Q\" \\ / ; -- <b> 😀";
    // An id of "0" asks for a new repairman, not an edit.
    const json answer = server.send({{"command", "save_repairman"},
                                     {"id_repairman", "0"},
                                     {"surname_repairman", tricky},
                                     {"name_repairman", ""},
                                     {"patronymic_repairman", ""},
                                     {"profession_repairman", ""}});
    ASSERT_TRUE(answer.contains("success")) << answer.dump();

    // The new repairman has a higher id than the fixture's, so sorting by id descending puts it
    // first.
    const json list = server.send({{"command", "sort_repairman"}, {"field", "id"}, {"path", "desc"}}).at("data");
    EXPECT_EQ(list[0].at("Surname"), tricky);
}

// One raw POST: its body, content type and path, the status it must draw and a phrase its error
// text must contain.
struct TransportCase {
    const char* name;
    std::string body;
    std::string contentType;
    std::string path;
    int status;
    const char* message;
};

TEST_P(HostileInput, EveryTransportErrorIsAJsonObject) {
    // Raw bodies carry the access key as their own form field, so it is appended to each one by
    // hand.
    const std::string key = std::string("&key=") + accessKey;
    const std::vector<TransportCase> cases = {
        {"BrokenPercent", "data=%7B%ZZ" + key, formContentType, "/api/index", 400, "корректной формой"},
        {"CutPercent", "data=%7" + key, formContentType, "/api/index", 400, "корректной формой"},
        {"FieldWithoutValue", "data" + key, formContentType, "/api/index", 400, "корректной формой"},
        {"InvalidUtf8", "data=" + formEncoded("{\"command\":\"all_service\",\"x\":\"") + "%C3%28%22%7D" + key,
         formContentType, "/api/index", 200, "объект JSON"},
        {"JsonContentType", R"({"command":"all_service"})", "application/json", "/api/index", 415, "форм"},
        {"TextContentType", "data=x", "text/plain", "/api/index", 415, "форм"},
        {"Multipart", "--x--", "multipart/form-data; boundary=x", "/api/index", 415, "форм"},
        {"OtherPath", formBody({{"command", "all_service"}}), formContentType, "/api/other", 404, "/api/index"},
        {"TooBig", "data=" + std::string(2 * 1024 * 1024, 'a') + key, formContentType, "/api/index", 413,
         "слишком большой"},
    };
    for (const TransportCase& transport : cases) {
        const RawAnswer answer = server.post(transport.body, transport.contentType, transport.path);
        EXPECT_EQ(answer.status, transport.status) << transport.name;
        // Refusals at every stage must keep one content type and JSON shape, so the client can
        // always parse them.
        EXPECT_EQ(answer.contentType, "application/json; charset=utf-8") << transport.name;
        EXPECT_THAT(answer.json.value("error", ""), HasSubstr(transport.message)) << transport.name;
    }
}

TEST_P(HostileInput, GetRequestsGetJson) {
    // A GET must get a JSON error body as well, with the same content type as answers to a POST.
    const auto result = server.newClient()->Get("/api/index");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(json::parse(result->body).contains("error"));
}

// An Accept-Encoding header value and whether a long answer to it must come back gzipped.
struct Coding {
    const char* acceptEncoding;
    bool compressed;
};

// The journal's client and whoever lists gzip take gzip; nobody else, and nobody an answer too short to gain.
TEST_P(HostileInput, AnswersAreCompressedOnlyForClientsThatTakeGzip) {
    // Ten more services make the list long enough to be worth compressing; with the fixture's
    // service there are eleven.
    for (int i = 0; i < 10; ++i)
        server.addService(machine, {repairman});
    const Coding codings[] = {
        {"UTF-8", true},     {"gzip", true},     {"gzip, deflate, br", true}, {"deflate, x-gzip;q=0.5", true},
        {"gzip;q=0", false}, {"deflate", false}, {"identity", false},         {"utf-8", false},
    };
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.acceptEncoding);
        const RawAnswer list = server.post(formBody({{"command", "all_service"}}), formContentType, "/api/index",
                                           {{"Accept-Encoding", coding.acceptEncoding}});
        // Without id_service the command is refused, giving an answer too short to compress.
        const RawAnswer refusal = server.post(formBody({{"command", "uid_service"}}), formContentType, "/api/index",
                                              {{"Accept-Encoding", coding.acceptEncoding}});
        // Even for a client that takes gzip, the list is compressed only when the server reports
        // that it can compress.
        EXPECT_EQ(list.contentEncoding, coding.compressed && server.compresses() ? "gzip" : "");
        EXPECT_EQ(list.json.at("data").size(), 11u);
        EXPECT_EQ(refusal.contentEncoding, "") << "too short";
        EXPECT_TRUE(refusal.json.contains("error"));
        // Both answers name Accept-Encoding in Vary, since the encoding may change with that
        // header whether or not this answer was compressed.
        for (const RawAnswer* answer : {&list, &refusal})
            EXPECT_EQ(answer->vary, "Accept-Encoding");
    }
}

TEST_P(HostileInput, ConcurrentWritersLoseNothing) {
    // Four writers each send eight saves and eight edits at once, so every save and edit meets the
    // others' writes.
    constexpr int writers = 4;
    constexpr int savesEach = 8;
    // Each writer edits a record of its own while adding new ones.
    std::vector<std::string> own;
    for (int writer = 0; writer < writers; ++writer)
        own.push_back(server.addRepairman("Автор" + std::to_string(writer)));
    // Each writer pushes only to its own vector, so the threads share no container while running.
    std::vector<std::vector<std::string>> errors(writers);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // The writer index is captured by value so each thread keeps its own; everything else is
        // shared by reference and outlives the join.
        threads.emplace_back([&, writer] {
            for (int i = 0; i < savesEach; ++i) {
                const std::string tag = std::to_string(writer) + "-" + std::to_string(i);
                const json saved =
                    server.send(ServerHarness::saveServiceCommand(machine, {repairman}, "01.04.2024", std::nullopt));
                const json edited = server.send({{"command", "edit_repairman"},
                                                 {"id_repairman", own[writer]},
                                                 {"surname_repairman", "Автор" + tag},
                                                 {"name_repairman", ""},
                                                 {"patronymic_repairman", ""},
                                                 {"profession_repairman", ""}});
                for (const json* answer : {&saved, &edited})
                    if (!answer->contains("success"))
                        errors[writer].push_back(answer->dump());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (const auto& writerErrors : errors)
        EXPECT_THAT(writerErrors, ::testing::IsEmpty());
    // With four writers of eight saves each, the journal must reach 1 + 4 × 8 = 33 entries.
    EXPECT_EQ(journalSize(), 1u + writers * savesEach);
    const json repairmen = server.send({{"command", "all_repairman"}}).at("data");
    for (int writer = 0; writer < writers; ++writer) {
        const auto found =
            std::find_if(repairmen.begin(), repairmen.end(), [&](const json& r) { return r.at("Id") == own[writer]; });
        ASSERT_NE(found, repairmen.end());
        // A writer's edits run in order, so its repairman must end with the surname from its last
        // edit, index 7, whatever the other threads did.
        EXPECT_EQ(found->at("Surname"), "Автор" + std::to_string(writer) + "-" + std::to_string(savesEach - 1));
    }
}

TEST_P(HostileInput, DatabaseFaultIsAnErrorAndTheNextRequestWorks) {
    {
        // The acquired session is released at the end of the block, before the request is sent.
        auto connection = server.database().acquire();
        // Renaming the table makes the next all_service query fail inside the database.
        connection->execute("ALTER TABLE service RENAME TO service_away");
    }
    const RawAnswer failed = server.post(formBody({{"command", "all_service"}}));
    {
        auto connection = server.database().acquire();
        connection->execute("ALTER TABLE service_away RENAME TO service");
    }
    const json next = server.send({{"command", "all_service"}});

    // A database fault must come back as 500 with a generic internal-error message.
    EXPECT_EQ(failed.status, 500);
    EXPECT_THAT(failed.json.value("error", ""), HasSubstr("Внутренняя ошибка"));
    // After the table is renamed back, the same command works on the same server without a
    // restart.
    EXPECT_EQ(next.at("data").size(), 1u);
}

// Requests failing in parallel each leave a fault line and a request line, whole and with the time.
TEST_P(HostileInput, FaultLinesAreWholeAndCarryTheTime) {
    constexpr int senders = 4;
    constexpr int requestsEach = 5;
    // The acquired session is released at the end of this statement, since it is only a temporary.
    server.database().acquire()->execute("ALTER TABLE service RENAME TO service_away");
    // Counted from four threads at once, so it must be atomic.
    std::atomic<int> wrongAnswers = 0;
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender) {
        threads.emplace_back([&] {
            for (int i = 0; i < requestsEach; ++i) {
                const RawAnswer answer = server.post(formBody({{"command", "all_service"}}));
                // Every answer must be exactly the one-member error object, with no detail of the
                // fault.
                if (answer.status != 500 || answer.json != json{{"error", protocol::commandFailedMessage}})
                    ++wrongAnswers;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::string log = ::testing::internal::GetCapturedStderr();
    server.database().acquire()->execute("ALTER TABLE service_away RENAME TO service");

    EXPECT_EQ(wrongAnswers, 0);
    // Each log line starts with a date and time in UTC and the client's address.
    const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC 127\.0\.0\.1 )";
    const std::regex faultLine(time + "all_service fault: .*service.*");
    const std::regex requestLine(time + R"(all_service failed \d+ ms)");
    int faults = 0;
    int requests = 0;
    std::istringstream lines(log);
    // Lines written by two threads into each other would match neither pattern and fail here.
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, faultLine))
            ++faults;
        else if (std::regex_match(line, requestLine))
            ++requests;
        else
            ADD_FAILURE() << "broken log line: " << line;
    }
    // Twenty requests must each leave exactly one fault line and one request line.
    EXPECT_EQ(faults, senders * requestsEach);
    EXPECT_EQ(requests, senders * requestsEach);
}

// Sessions cut by the database server while they were idle are replaced before the next command, which never fails
// for them.
TEST_P(HostileInput, LostDatabaseSessionsAreReplaced) {
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "only a database server can drop sessions";
    // A separate connection ends every other session that carries its own application name; the
    // second argument lets PostgreSQL wait up to 10000 ms for them to end.
    storage::PostgresConnection(server.databaseLocation())
        .query("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"
               " AND application_name = current_setting('application_name')",
               {});

    const RawAnswer answer = server.post(formBody({{"command", "all_service"}}));

    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json.contains("success")) << answer.body;
}

JOURNAL_ON_EVERY_DATABASE(HostileInput);

} // namespace
} // namespace journal::testing
