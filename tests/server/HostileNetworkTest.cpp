/*
 * Tests the server against traffic shaped by a plant network: long multibyte records, oversized
 * bodies sent whole or in chunks, header floods, Range headers, texts holding NUL, very long
 * searches, a full disk and a restarted PostgreSQL. The fixture's workshop, machine and repairman
 * give every command valid references, and the journal starts empty, so a count equals the number
 * of saves the test expects to succeed. Tests that need one backend skip on the other. The disk
 * and restart tests change the database or its server while the test runs and then require that
 * later saves or requests succeed.
 */
#include "ServerHarness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// What a plant's network carries besides the journal's client: bodies of every size and spelling, floods of header
// lines, headers that would change an answer's shape, texts with NUL characters, searches longer than any text.
class HostileNetwork : public ServerTest {
protected:
    std::string workshop = server.addWorkshop();
    std::string machine = server.addMachine(workshop);
    std::string repairman = server.addRepairman();

    std::size_t journalSize() const { return server.send({{"command", "all_service"}}).at("data").size(); }

    // Builds the text from times copies, so zero copies gives an empty string.
    static std::string repeated(std::string_view text, std::size_t times) {
        std::string whole;
        for (std::size_t i = 0; i < times; ++i)
            whole += text;
        return whole;
    }
};

// Form-encoded, a character of three or four bytes takes nine or twelve: a description of the longest kind is far
// beyond the 8 KiB that some HTTP libraries allow a form.
TEST_P(HostileNetwork, TheLongestRecordIsServedHoweverItsCharactersAreEncoded) {
    for (const char* character : {"—", "№", "😀", "Ж"}) {
        SCOPED_TRACE(character);
        json command = ServerHarness::saveServiceCommand(machine, {repairman}, "10.03.2024", std::nullopt);
        // A thousand characters, not bytes: the emoji makes 4000 bytes, which form-encoding turns
        // into 12000.
        command["description_service"] = repeated(character, 1000);

        const RawAnswer answer = server.post(formBody(command));

        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.json.contains("success")) << answer.body;
    }
    // Each of the four saves must have been stored.
    EXPECT_EQ(journalSize(), 4u);
}

// One way of sending an oversized body: its content type, whether it goes in chunks, and the
// access key to put in the form.
struct Upload {
    const char* what;
    std::string contentType;
    bool chunked;
    std::string key;
};

TEST_P(HostileNetwork, ABodyOverTheLimitIsRefusedHoweverItComes) {
    const Upload uploads[] = {
        {"with its length", formContentType, false, accessKey},
        {"in chunks", formContentType, true, accessKey},
        {"with the content type in capitals", "APPLICATION/X-WWW-FORM-URLENCODED", false, accessKey},
        {"in chunks with the content type in capitals", "APPLICATION/X-WWW-FORM-URLENCODED", true, accessKey},
        {"with a wrong key", formContentType, true, "wrong"},
    };
    json command = ServerHarness::saveServiceCommand(machine, {repairman}, "10.03.2024", std::nullopt);
    command["description_service"] = std::string(2 << 20, 'a'); // one the server reads on and throws away
    for (const Upload& upload : uploads) {
        SCOPED_TRACE(upload.what);
        const std::string body = formBody(command, upload.key);
        httplib::Result result =
            upload.chunked ? server.newClient()->Post(
                                 "/api/index",
                                 [&body](std::size_t offset, httplib::DataSink& sink) {
                                     // Sends at most 64 KiB per call; a 100 KiB body goes as 64
                                     // KiB and then 36 KiB, and done() follows the last piece.
                                     const std::size_t length = std::min<std::size_t>(64 << 10, body.size() - offset);
                                     sink.write(body.data() + offset, length);
                                     if (offset + length == body.size())
                                         sink.done();
                                     return true;
                                 },
                                 upload.contentType.c_str())
                           : server.newClient()->Post("/api/index", body, upload.contentType.c_str());

        // The server must answer instead of closing the connection on an oversized body.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 413);
        EXPECT_THAT(json::parse(result->body, nullptr, false).value("error", ""), HasSubstr("слишком большой"));
    }
    // No oversized save reached the journal.
    EXPECT_EQ(journalSize(), 0u);
}

TEST_P(HostileNetwork, HeaderFloodsAreRefused) {
    httplib::Headers manyLines;
    // Two thousand short header lines, then one line of 64 KiB, each of which must draw 431.
    for (int i = 0; i < 2000; ++i)
        manyLines.emplace("X-Flood-" + std::to_string(i), "1");
    const httplib::Headers longLine = {{"X-Flood", std::string(64 << 10, 'a')}};
    for (const httplib::Headers& headers : {manyLines, longLine}) {
        const RawAnswer answer =
            server.post(formBody({{"command", "all_service"}}), formContentType, "/api/index", headers);
        EXPECT_EQ(answer.status, 431);
        EXPECT_EQ(answer.contentType, "application/json; charset=utf-8");
        EXPECT_THAT(answer.json.value("error", ""), HasSubstr("Заголовки"));
    }
}

// A part of an answer is no JSON object: the client would quit.
TEST_P(HostileNetwork, RangesAreIgnored) {
    server.addService(machine, {repairman});
    for (const char* range : {"bytes=0-10", "bytes=0-1,5-6", "bytes=-5"}) {
        SCOPED_TRACE(range);
        const RawAnswer answer =
            server.post(formBody({{"command", "all_service"}}), formContentType, "/api/index", {{"Range", range}});
        // Each Range header is ignored, and the whole list comes back as a full 200 answer.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json.at("data").size(), 1u);
    }
}

// A command and one of its text members that the NUL test fills in turn.
struct TextMember {
    const char* command;
    const char* member;
};

// Every text a command stores or searches for.
const TextMember textMembers[] = {
    {"save_workshop", "name_workshop"},
    {"save_workshop", "description_workshop"},
    {"save_machine", "name_machine"},
    {"save_machine", "description_machine"},
    {"save_machine", "inventory_machine"},
    {"save_repairman", "surname_repairman"},
    {"save_repairman", "name_repairman"},
    {"save_repairman", "patronymic_repairman"},
    {"save_repairman", "profession_repairman"},
    {"save_service", "description_service"},
    {"search_workshop", "search"},
    {"search_machine", "search"},
    {"search_repairman", "search"},
};

// PostgreSQL would cut a text at its NUL, SQLite keep one that most tools show cut there.
TEST_P(HostileNetwork, ATextWithANulCharacterIsRefusedNeverCut) {
    // A valid command for each command name in textMembers, so that only the member under test is
    // wrong.
    const std::map<std::string, json> commands = {
        {"save_workshop",
         {{"id_workshop", "0"},
          {"name_workshop", "Цех"},
          {"description_workshop", ""},
          {"date_workshop", "01.02.1990"}}},
        {"save_machine",
         {{"id_machine", "0"},
          {"name_machine", "Станок"},
          {"description_machine", ""},
          {"inventory_machine", ""},
          {"id_workshop", workshop}}},
        {"save_repairman",
         {{"id_repairman", "0"},
          {"surname_repairman", "Петров"},
          {"name_repairman", ""},
          {"patronymic_repairman", ""},
          {"profession_repairman", ""}}},
        {"save_service", ServerHarness::saveServiceCommand(machine, {repairman}, "10.03.2024", std::nullopt)},
        {"search_workshop", {{"search", "Цех"}}},
        {"search_machine", {{"search", "Станок"}}},
        {"search_repairman", {{"search", "Иванов"}}},
    };
    // Takes all four lists, so the states before and after can be compared whole.
    const auto lists = [&] {
        return std::vector<json>{server.send({{"command", "all_workshop"}}), server.send({{"command", "all_machine"}}),
                                 server.send({{"command", "all_repairman"}}),
                                 server.send({{"command", "all_service"}})};
    };
    const std::vector<json> before = lists();
    for (const TextMember& text : textMembers) {
        SCOPED_TRACE(std::string(text.command) + " " + text.member);
        json command = commands.at(text.command);
        command["command"] = text.command;
        // The length is passed explicitly; built from the bare literal, the string would stop at
        // the leading NUL and be empty.
        command[text.member] = std::string("\0Станок", sizeof("\0Станок") - 1);

        const json answer = server.send(command);

        EXPECT_FALSE(answer.contains("success"));
        EXPECT_THAT(answer.value("error", ""), HasSubstr("NUL"));
    }
    // No refused command changed any list.
    EXPECT_EQ(lists(), before);
}

TEST_P(HostileNetwork, ASearchLongerThanAnyTextIsRefused) {
    // A thousand characters is the longest that may be searched for, and finds no machine.
    const json longest = server.send({{"command", "search_machine"}, {"search", repeated("а", 1000)}});
    const json longer = server.send({{"command", "search_machine"}, {"search", repeated("а", 100'000)}});

    EXPECT_EQ(longest.at("data").at("machine"), json::array());
    EXPECT_FALSE(longer.contains("success"));
    EXPECT_THAT(longer.value("error", ""), HasSubstr("длиннее 1000 символов"));
}

// A full disk tells the plant's IT what to do, and loses nothing that was acknowledged: saves go on once there is
// room. SQLite's page limit of a session stands in for the disk.
TEST_P(HostileNetwork, AFullDiskIsToldAsSuchAndSavesResumeWithRoom) {
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "a session of PostgreSQL cannot be given a full disk";
    const std::string saved = server.addService(machine, {repairman});
    {
        // The session given back last is the next one taken.
        auto session = server.database().acquire();
        // Sets the page limit to the current page count, so the file cannot grow by another page.
        const auto pages = session->query("PRAGMA page_count").at(0).at(0).value();
        session->query("PRAGMA max_page_count = " + pages);
    }
    json command = ServerHarness::saveServiceCommand(machine, {repairman}, "11.03.2024", std::nullopt);
    // A description of 900 characters fills free space in the existing pages within a few saves.
    command["description_service"] = repeated("Замена", 150);
    RawAnswer full;
    // Earlier saves may still fit into free space, so requests repeat, at most 50 times, until one
    // draws 503.
    for (int i = 0; i < 50 && full.status != 503; ++i)
        full = server.post(formBody(command));
    {
        auto session = server.database().acquire();
        // Raises the page limit again, so the next save finds room.
        session->query("PRAGMA max_page_count = 1073741823");
    }
    const json afterwards = server.send(command);

    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.json, json({{"error", protocol::diskFullMessage}}));
    EXPECT_TRUE(afterwards.contains("success")) << afterwards.dump();
    const json journal = server.send({{"command", "all_service"}}).at("data");
    // The service saved before the disk filled is still the journal's first entry.
    EXPECT_EQ(journal.at(0).at("Id"), saved);
}

// PostgreSQL restarted at night: every session the server kept is gone, and none of them fails a request.
TEST_P(HostileNetwork, AfterADatabaseRestartNoRequestFails) {
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "only a database server restarts";
    // Sessions pooled by requests at once.
    std::vector<std::thread> senders;
    // Six requests at once make the server keep several sessions in its pool.
    for (int i = 0; i < 6; ++i)
        senders.emplace_back([&] { server.send({{"command", "all_service"}}); });
    for (std::thread& sender : senders)
        sender.join();
    // The variable names a file whose directory is handed to the restart script.
    const char* urlFile = std::getenv("JOURNAL_TEST_POSTGRES_URL_FILE");
    ASSERT_NE(urlFile, nullptr);
    const auto restart = std::filesystem::path(__FILE__).parent_path() / "postgres-restart.sh";
    ASSERT_EQ(std::system((restart.string() + " " + std::filesystem::path(urlFile).parent_path().string()).c_str()), 0);

    // Twelve requests, twice the number of senders, must all succeed after the restart.
    for (int i = 0; i < 12; ++i) {
        const RawAnswer answer = server.post(formBody({{"command", "all_service"}}));
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_TRUE(answer.json.contains("success")) << answer.body;
    }
}

JOURNAL_ON_EVERY_DATABASE(HostileNetwork);

} // namespace
} // namespace journal::testing
