#include "RawClient.h"
#include "ServerHarness.h"
#include "storage/JournalStore.h"

#include <future>
#include <gmock/gmock.h>
#include <list>

namespace journal::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string plainRequest(const nlohmann::json& command) {
    const std::string form = formBody(command);
    return "POST /api/index HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

// Clients that ask for the journal and read it slowly or not at all, beside a normal client, on a server of four
// command threads that lets an answer reach its client within `GraceSeconds` and then at 1 MiB a second.
template <int GraceSeconds>
class ReadersOfTheJournal : public ::testing::Test {
protected:
    static http::HttpLimits limits() {
        http::HttpLimits limits;
        limits.commandThreads = 4;
        limits.commandsPerAddress = 1;
        limits.writeTimeout = std::chrono::seconds(GraceSeconds);
        limits.minimumSendRate = 1024 * 1024;
        return limits;
    }

    // Some 19 MB of answer: far more than the socket buffers hold, up to 4 MiB on the server's side.
    static constexpr std::size_t journalBytes = 19'000'000;

    void SetUp() override {
        const std::string machine = server.addMachine(server.addWorkshop());
        auto connection = server.database().acquire();
        storage::JournalStore store(*connection);
        connection->begin(true);
        for (int i = 0; i < 20'000; ++i) {
            storage::ServiceInput service;
            service.machineId = std::stoll(machine);
            service.description = std::string(900, 'a') + std::to_string(i);
            service.start = {{2024, 3, 10}, {8, 30, 0}};
            store.addService(service);
        }
        connection->commit();
    }

    // A reader of the whole journal, plain, with a receive buffer of 4 KiB, from `address`.
    static std::unique_ptr<RawClient> slowReader(const ServerHarness& server, const std::string& address) {
        auto reader = std::make_unique<RawClient>(server.port(), address, 4096);
        reader->handshake();
        reader->write(plainRequest({{"command", "all_service"}}));
        return reader;
    }

    ServerHarness server{Backend::Sqlite, "dd.MM.yyyy", "HH:mm:ss", limits()};
};

// Long enough for none to be dropped while the test runs.
using StalledReaders = ReadersOfTheJournal<600>;
// Short, so that the minimum rate shows in seconds.
using SlowReaders = ReadersOfTheJournal<2>;

// Readers that read nothing hold their commands' threads: from two addresses, they take two threads of four, and a
// normal client is served, where it would otherwise wait for their grace to run out.
TEST_F(StalledReaders, ANormalClientIsServedWhileReadersFromFewAddressesHoldTheirAnswers) {
    std::list<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 8; ++i)
        readers.push_back(slowReader(server, i % 2 == 0 ? "127.0.0.2" : "127.0.0.3"));
    std::this_thread::sleep_for(300ms);

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(server.send({{"command", "all_workshop"}}).contains("success"));
}

// Every write of the answer completes within the grace, slowly: the answer's deadline, not each write's, drops the
// reader, and the log names its command and address.
TEST_F(SlowReaders, AReaderBelowTheMinimumRateIsDroppedAndLoggedWithItsCommand) {
    ::testing::internal::CaptureStderr();
    auto reader = slowReader(server, "127.0.0.4");
    const auto started = Clock::now();
    std::size_t received = 0;
    // Some 160 KiB a second, below the 1 MiB asked; what the server's socket held goes on coming after the drop.
    while (Clock::now() - started < 12s) {
        const auto some = reader->readSome(16 * 1024, 1s);
        if (!some)
            break;
        received += some->size();
        std::this_thread::sleep_for(100ms);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_LT(received, journalBytes / 2);
    EXPECT_THAT(log, HasSubstr(" 127.0.0.4 all_service client-gone "));
}

// Connections beyond the limits are closed as soon as they come; past the limit in all, an address holding few is let
// in still, so that a flood from some hosts locks no workstation out.
TEST(ConnectionLimits, ConnectionsBeyondTheLimitsAreClosedAtOnceButFewFromAnAddressGoIn) {
    http::HttpLimits limits;
    limits.connectionsPerAddress = 6;
    limits.connections = 8;
    limits.requestDeadline = 600s; // the connections send nothing: none is closed for it while the test runs
    const ServerHarness server(Backend::Sqlite, "dd.MM.yyyy", "HH:mm:ss", limits);
    std::list<RawClient> open;
    // Whether a new connection from `address` stays open.
    const auto opens = [&](const std::string& address) {
        open.emplace_back(server.port(), address);
        return open.back().readSome(1, 1s).has_value();
    };
    struct Step {
        const char* address;
        int times;
        bool staysOpen;
    };
    const Step steps[] = {
        {"127.0.0.2", 6, true},  {"127.0.0.2", 1, false}, // its most
        {"127.0.0.3", 2, true},                           // eight in all
        {"127.0.0.4", 4, true},  {"127.0.0.4", 1, false}, // a few more, then no more
        {"127.0.0.2", 1, false},                          // past the limit in all, holding many of its own
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            SCOPED_TRACE(std::string(step.address) + " #" + std::to_string(i + 1));
            EXPECT_EQ(opens(step.address), step.staysOpen);
        }
    }
    EXPECT_TRUE(server.send({{"command", "all_workshop"}}).contains("success"));
}

// A connection that closes before its first TLS record, or sends something else, is let go at once.
TEST(ConnectionLimits, AConnectionThatBringsNoTlsIsClosed) {
    const ServerHarness server(Backend::Sqlite);
    RawClient plainHttp(server.port());
    plainHttp.write("POST /api/index HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_FALSE(plainHttp.readSome(1, 2s).has_value());

    // A record header announcing a ClientHello longer than any record.
    RawClient oversized(server.port());
    oversized.write(std::string("\x16\x03\x01\xff\xff", 5));
    EXPECT_FALSE(oversized.readSome(1, 2s).has_value());

    // Its first record in pieces, as a slow link brings it.
    RawClient trickled(server.port());
    EXPECT_NO_THROW(trickled.handshake());
}

} // namespace
} // namespace journal::testing
