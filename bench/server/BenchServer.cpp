/*
 * Runs a journal server inside the benchmark's own process over real HTTPS. The constructor opens
 * the database, makes local TLS certificates in a fresh temporary folder, binds a free loopback
 * port and starts serving on a thread, waiting until it serves. post and send then make one
 * request each, form-encoding the command together with the access key. The destructor stops the
 * server, joins its thread and deletes the certificate folder.
 */
#include "BenchServer.h"

#include "tls/LocalCertificates.h"

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <stdexcept>
#include <unistd.h>

namespace journal::bench {
namespace {

constexpr const char* accessKey = "QmWrTsXnPdKa";

// Keeps ASCII letters, digits and * - . _ as they are, turns a space into '+' and every other byte
// into %XX in upper-case hex, so "a b/" becomes "a+b%2F". UTF-8 text is encoded byte by byte.
std::string formEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '*' || c == '-' || c == '.' || c == '_')
            encoded += c;
        else if (c == ' ')
            encoded += '+';
        else
            encoded += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    return encoded;
}

// A folder of its own for each server's certificates: a bench may run two side by side.
std::filesystem::path newDirectory() {
    // Atomic, so servers made on different threads still get different folders; the process id
    // keeps concurrent benches apart.
    static std::atomic<int> servers{0};
    return std::filesystem::temp_directory_path() /
           ("journal-bench-" + std::to_string(::getpid()) + "-" + std::to_string(servers++));
}

} // namespace

BenchServer::BenchServer(const std::string& location, protocol::ChangeHistory history)
    : directory_(newDirectory())
    , formats_("dd.MM.yyyy", "HH:mm:ss")
    , database_(storage::openDatabase(location))
    , protocol_(*database_, formats_, accessKey, history) {
    // The certificates must exist before the HTTP server, which takes the certificate and key when
    // it is built; the authority is kept so that post can verify the server against it.
    const auto certificates = tls::ensureLocalCertificates(directory_ / "tls");
    authority_ = certificates.authority;
    server_ = std::make_unique<http::JournalHttpServer>(protocol_, certificates.certificate, certificates.key);
    // Port 0 lets the system choose a free port; the one actually bound is kept for post.
    port_ = server_->bind("127.0.0.1", 0);
    serving_ = std::thread([this] { server_->serve(); });
    // Spins until the thread serves, so a post made right after construction finds the server
    // listening.
    while (!server_->isServing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BenchServer::~BenchServer() {
    // The server is stopped before the join, since otherwise serve would not return and the join
    // would block.
    server_->stop();
    serving_.join();
    std::filesystem::remove_all(directory_);
}

std::string BenchServer::post(const nlohmann::json& command) const {
    // A new client on each call, so every command pays its own connection and handshake.
    httplib::SSLClient client("localhost", port_);
    client.set_ca_cert_path(authority_.c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(120, 0);
    const std::string body = "data=" + formEncoded(command.dump()) + "&key=" + accessKey;
    const auto result = client.Post("/api/index", {{"Accept-Encoding", "UTF-8"}}, body,
                                    "application/x-www-form-urlencoded; charset=utf-8");
    // An empty result means no HTTP answer came at all; an error status still returns its body.
    if (!result)
        throw std::runtime_error("no answer");
    return result->body;
}

nlohmann::json BenchServer::send(const nlohmann::json& command) const {
    return nlohmann::json::parse(post(command));
}

} // namespace journal::bench
