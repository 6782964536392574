/*
 * Runs a real HTTPS journal server in-process over a fresh database and talks to it the way the
 * journal's client does. The constructor picks the location, opens the pool and calls serve, which
 * builds a protocol and server on that pool and runs it on a thread. stopServing tears down the
 * server and protocol but keeps the pool, so restart keeps the data and the port. Commands go out
 * as form bodies through httplib, or byte for byte through RawClient, and the add helpers read new
 * ids back through list commands.
 */
#include "ServerHarness.h"

#include "RawClient.h"
#include "storage/PostgresConnection.h"
#include "tls/LocalCertificates.h"

#include <atomic>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

namespace journal::testing {
namespace {

using nlohmann::json;

// The variable wins; otherwise the first line of the file named by JOURNAL_TEST_POSTGRES_URL_FILE;
// with neither, the tests cannot run.
std::string postgresBaseUrl() {
    if (const char* url = std::getenv("JOURNAL_TEST_POSTGRES_URL"))
        return url;
    const char* file = std::getenv("JOURNAL_TEST_POSTGRES_URL_FILE");
    std::string url;
    if (file != nullptr)
        std::getline(std::ifstream(file), url);
    if (url.empty())
        throw std::runtime_error("no PostgreSQL for the tests: set JOURNAL_TEST_POSTGRES_URL or run through ctest");
    return url;
}

// The process id keeps concurrent test processes apart and the counter keeps harnesses within one
// process apart, giving names such as journal_test_4242_0.
std::string uniqueSuffix() {
    static std::atomic<int> counter = 0;
    return std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// mkdtemp fills in the XXXXXX in place and creates a directory whose name no other caller gets.
std::filesystem::path makeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "journal-server-test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

} // namespace

std::string backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Works byte by byte, so UTF-8 text such as Cyrillic becomes one %XX per byte; isalnum takes the
// unsigned value because bytes above 127 are negative as char.
std::string formEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

std::string formBody(const json& command, std::string_view key) {
    return "data=" + formEncoded(command.dump()) + "&key=" + formEncoded(key);
}

ServerHarness::ServerHarness(Backend backend, std::string_view datePattern, std::string_view timePattern,
                             http::HttpLimits limits)
    : backend_(backend)
    , directory_(makeTemporaryDirectory()) {
    // A test's client writing on after the server refused its request gets an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    location_ = "sqlite:" + (directory_ / "journal.sqlite3").string();
    if (backend == Backend::Postgres) {
        const std::string base = postgresBaseUrl();
        schema_ = "journal_test_" + uniqueSuffix();
        // The schema is created through a separate connection before the server opens the
        // database, so the server's sessions find it.
        storage::PostgresConnection(base).execute("CREATE SCHEMA " + schema_);
        // The application name tells this server's sessions from those of tests running beside it.
        location_ = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
                    "&application_name=" + schema_;
    }
    // The pool outlives every serve and stopServing pair, which is what lets restart keep the
    // data.
    database_ = storage::openDatabase(location_);
    // The suite runs twice, with answers compressed for clients that take it (as the journal's client does) and
    // with compression off.
    const char* compression = std::getenv("JOURNAL_TEST_COMPRESSION");
    // Unset, or any value but "off", means compression is on.
    compresses_ = compression == nullptr || std::string_view(compression) != "off";
    datePattern_ = datePattern;
    timePattern_ = timePattern;
    limits_ = limits;
    // The environment overrides whatever compression the caller's limits asked for.
    limits_.compression = compresses_;
    // Port 0 lets bind pick a free port, which port_ keeps for restart.
    serve(0);
}

void ServerHarness::serve(int port) {
    // Recreated on each serve over the same pool, with accessKey, the key formBody sends by
    // default.
    protocol_ = std::make_unique<protocol::Protocol>(*database_, ServerFormats(datePattern_, timePattern_), accessKey);
    const tls::CertificateFiles certificates = tls::ensureLocalCertificates(directory_ / "tls");
    authority_ = certificates.authority;
    server_ =
        std::make_unique<http::JournalHttpServer>(*protocol_, certificates.certificate, certificates.key, limits_);
    port_ = server_->bind("127.0.0.1", port);
    // The loop waits until the server reports it is serving, so a test's first request comes after
    // the start.
    serving_ = std::thread([this] { server_->serve(); });
    while (!server_->isServing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServerHarness::stopServing() {
    // Order matters: stop makes serve return so join can end, and the server is destroyed before
    // the protocol it was built on.
    server_->stop();
    serving_.join();
    server_.reset();
    protocol_.reset();
}

void ServerHarness::restart() {
    stopServing();
    serve(port_);
}

ServerHarness::~ServerHarness() {
    stopServing();
    // The pool is closed before its schema is dropped.
    database_.reset();
    if (!schema_.empty())
        storage::PostgresConnection(postgresBaseUrl()).execute("DROP SCHEMA " + schema_ + " CASCADE");
    std::filesystem::remove_all(directory_);
}

// Checks the server's certificate against the test CA under the name localhost and waits up to 30
// s for an answer.
std::unique_ptr<httplib::SSLClient> ServerHarness::newClient() const {
    auto client = std::make_unique<httplib::SSLClient>("localhost", port_);
    client->set_ca_cert_path(authority_.c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(30, 0);
    return client;
}

RawAnswer ServerHarness::post(const std::string& body, const std::string& contentType, const std::string& path,
                              const httplib::Headers& headers) const {
    httplib::Headers sent = headers;
    if (sent.find("Accept-Encoding") == sent.end())
        sent.emplace("Accept-Encoding", "UTF-8");
    const auto result = newClient()->Post(path.c_str(), sent, body, contentType.c_str());
    // Only a transport failure throws; every HTTP status comes back in the answer.
    if (!result)
        throw std::runtime_error("no answer: " + httplib::to_string(result.error()));
    RawAnswer answer;
    answer.status = result->status;
    answer.contentType = result->get_header_value("Content-Type");
    answer.contentEncoding = result->get_header_value("Content-Encoding");
    answer.vary = result->get_header_value("Vary");
    answer.body = result->body;
    // Exceptions are off, so a body that is no JSON does not throw.
    answer.json = json::parse(result->body, nullptr, false);
    return answer;
}

json ServerHarness::sendFrom(const std::string& address, const json& command) const {
    namespace http = boost::beast::http;
    // Sent through RawClient so that the connection comes from `address`; with Connection: close,
    // readUntilClosed ends when the server closes.
    const std::string form = formBody(command);
    RawClient client(port_, address);
    client.handshake();
    client.write("POST /api/index HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: " +
                 std::string(formContentType) + "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" +
                 form);
    const std::string received = client.readUntilClosed(std::chrono::seconds(30));
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    boost::beast::error_code error;
    std::size_t read = 0;
    // Feeds what is left until the parser has the whole message or reports an error; with no body
    // limit, an answer cut short throws below.
    while (read < received.size() && !parser.is_done() && !error)
        read += parser.put(boost::asio::buffer(received.data() + read, received.size() - read), error);
    if (!parser.is_done())
        throw std::runtime_error("no whole answer from the server: " + received.substr(0, 200));
    return json::parse(parser.get().body(), nullptr, false);
}

json ServerHarness::send(const json& command) const {
    return post(formBody(command)).json;
}

// The newest record is the one with the largest Id, read from its string as a number; an empty
// list gives "0".
std::string ServerHarness::newestId(const std::string& listCommand, const char* listMember) const {
    const json answer = send({{"command", listCommand}});
    // Some list answers hold records directly under data, others one level down, as all_machine
    // does under machine.
    const json& list = listMember ? answer.at("data").at(listMember) : answer.at("data");
    long newest = 0;
    for (const json& record : list)
        newest = std::max(newest, std::stol(record.at("Id").get<std::string>()));
    return std::to_string(newest);
}

std::string ServerHarness::addWorkshop(const std::string& title, const std::string& date) const {
    const json answer = send({{"command", "save_workshop"},
                              {"id_workshop", "0"},
                              {"name_workshop", title},
                              {"description_workshop", " Корпус"},
                              {"date_workshop", date}});
    // EXPECT rather than ASSERT, which needs a void function: a failed save is reported, and the
    // newest existing id is still returned.
    EXPECT_TRUE(answer.contains("success")) << answer.dump();
    return newestId("all_workshop");
}

std::string ServerHarness::addMachine(const std::string& workshopId, const std::string& title,
                                      const std::string& inventory) const {
    const json answer = send({{"command", "save_machine"},
                              {"name_machine", title},
                              {"description_machine", " Станок"},
                              {"inventory_machine", inventory},
                              {"id_workshop", workshopId},
                              {"id_machine", "0"}});
    EXPECT_TRUE(answer.contains("success")) << answer.dump();
    return newestId("all_machine", "machine");
}

std::string ServerHarness::addRepairman(const std::string& surname, const std::string& name,
                                        const std::string& profession) const {
    const json answer = send({{"command", "save_repairman"},
                              {"id_repairman", "0"},
                              {"surname_repairman", surname},
                              {"name_repairman", name},
                              {"patronymic_repairman", "Сергеевич"},
                              {"profession_repairman", profession}});
    EXPECT_TRUE(answer.contains("success")) << answer.dump();
    return newestId("all_repairman");
}

json ServerHarness::saveServiceCommand(const std::string& machineId, const std::vector<std::string>& repairmanIds,
                                       const std::string& startDate, const std::optional<std::string>& finishDate) {
    // ids_repairman_service carries JSON text inside the JSON command, an object with the
    // ids_repairman array.
    json command = {{"id_service", "0"},
                    {"command", "save_service"},
                    {"id_machine_service", machineId},
                    {"description_service", " Замена подшипника"},
                    {"ids_repairman_service", json{{"ids_repairman", repairmanIds}}.dump()},
                    {"start_date_service", startDate},
                    {"start_time_service", "08:30:00"}};
    // With no finish date the service is saved unfinished; times are fixed at 08:30 and 17:00.
    if (finishDate) {
        command["finish_date_service"] = *finishDate;
        command["finish_time_service"] = "17:00:00";
    }
    return command;
}

std::string ServerHarness::addService(const std::string& machineId, const std::vector<std::string>& repairmanIds,
                                      const std::string& startDate,
                                      const std::optional<std::string>& finishDate) const {
    const json answer = send(saveServiceCommand(machineId, repairmanIds, startDate, finishDate));
    EXPECT_TRUE(answer.contains("success")) << answer.dump();
    return newestId("all_service");
}

} // namespace journal::testing
