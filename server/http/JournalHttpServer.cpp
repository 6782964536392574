#include "http/JournalHttpServer.h"

#include "http/Connection.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <openssl/ssl.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace journal::http {
namespace {

namespace net = boost::asio;
using net::ip::tcp;

// TLS 1.2 and 1.3 only; on TLS 1.2 only forward-secret AEAD suites, for ECDSA and for RSA keys alike, since --cert
// may bring either. TLS 1.3 has nothing else to offer.
constexpr const char* tls12Suites = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* tls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

void setUpTls(net::ssl::context& tls, const std::filesystem::path& certificate, const std::filesystem::path& key) {
    SSL_CTX* context = tls.native_handle();
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1)
        throw std::runtime_error("cannot load the certificate " + certificate.string() + " and key " + key.string());
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(context, tls12Suites) != 1 || SSL_CTX_set_ciphersuites(context, tls13Suites) != 1)
        throw std::runtime_error("cannot restrict the TLS versions and cipher suites");
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // An idle connection, or one that stopped halfway through its handshake, holds no buffers.
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
}

tcp::endpoint endpointOf(net::io_context& io, const std::string& host, int port) {
    boost::system::error_code error;
    const auto address = net::ip::make_address(host, error);
    if (!error)
        return {address, static_cast<unsigned short>(port)};
    tcp::resolver resolver(io);
    const auto found = resolver.resolve(host, std::to_string(port), error);
    if (error || found.empty())
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return *found.begin();
}

} // namespace

// The server's threads: a few that serve the connections, never waiting for a client, and a pool that runs the
// commands, which wait for the database.
class JournalHttpServer::Serving {
public:
    Serving(const protocol::Protocol& protocol, HttpLimits limits)
        : limits_(limits)
        , openConnections_(limits_.connectionsPerAddress, limits_.connections)
        , commandSlots_(limits_.commandsPerAddress)
        , shared_{protocol,
                  limits_,
                  tls_,
                  keyGuesses_,
                  commands_,
                  commandSlots_,
                  [this](std::function<void()> job) { net::post(commandPool_, std::move(job)); }}
        , commandPool_(limits_.commandThreads) {}

    ~Serving() {
        stop();
        commands_.abandonAll();
        commandPool_.join();
        // A command that ended after the connections stopped being served holds its connection, which holds it.
        commands_.forgetAll();
    }

    net::ssl::context& tls() { return tls_; }

    int bind(const std::string& host, int port) {
        const tcp::endpoint endpoint = endpointOf(io_, host, port);
        boost::system::error_code error;
        acceptor_.open(endpoint.protocol(), error);
        // Allows a restart while old connections linger; without SO_REUSEPORT, a second server is refused the port.
        if (!error)
            acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            acceptor_.bind(endpoint, error);
        if (!error)
            acceptor_.listen(net::socket_base::max_listen_connections, error);
        if (error)
            throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
        return acceptor_.local_endpoint().port();
    }

    void serve() {
        accept();
        serving_ = true;
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back([this] { io_.run(); });
        io_.run();
        for (std::thread& thread : threads)
            thread.join();
        serving_ = false;
    }

    bool isServing() const { return serving_; }

    void stop() { io_.stop(); }

private:
    void accept() {
        acceptor_.async_accept(net::make_strand(io_), [this](boost::system::error_code error, tcp::socket socket) {
            if (error == net::error::operation_aborted)
                return;
            if (!error) {
                admit(std::move(socket));
                return accept();
            }
            // Out of file descriptors, say: accepting goes on once some connection closed.
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([this](boost::system::error_code waited) {
                if (!waited)
                    accept();
            });
        });
    }

    // A connection beyond the limits is closed at once, before it costs more than its descriptor.
    void admit(tcp::socket socket) {
        boost::system::error_code error;
        const auto peer = socket.remote_endpoint(error);
        if (error)
            return;
        const std::string address = peer.address().to_string();
        OpenConnections::Place place = openConnections_.enter(address, OpenConnections::Clock::now());
        if (!place)
            return;
        // A long answer goes out as headers and then pieces: with Nagle's algorithm the first piece would wait for
        // the client's delayed acknowledgement of the headers, some 40 ms.
        socket.set_option(tcp::no_delay(true), error);
        std::make_shared<Connection>(std::move(socket), address, std::move(place), shared_)->start();
    }

    HttpLimits limits_;
    net::ssl::context tls_{net::ssl::context::tls_server};
    KeyGuesses keyGuesses_;
    CommandsInFlight commands_;
    OpenConnections openConnections_;
    CommandSlots commandSlots_;
    ConnectionShared shared_;
    // The connections live in the handlers of io_: they go after the pool, whose commands tell them of their
    // progress through io_, and before what they share.
    net::io_context io_;
    tcp::acceptor acceptor_{io_};
    net::steady_timer retry_{io_};
    net::thread_pool commandPool_;
    std::atomic<bool> serving_ = false;
};

JournalHttpServer::JournalHttpServer(const protocol::Protocol& protocol, const std::filesystem::path& certificate,
                                     const std::filesystem::path& key, HttpLimits limits)
    : serving_(std::make_unique<Serving>(protocol, limits)) {
    setUpTls(serving_->tls(), certificate, key);
}

JournalHttpServer::~JournalHttpServer() = default;

int JournalHttpServer::bind(const std::string& host, int port) {
    return serving_->bind(host, port);
}

void JournalHttpServer::serve() {
    serving_->serve();
}

bool JournalHttpServer::isServing() const {
    return serving_->isServing();
}

void JournalHttpServer::stop() {
    serving_->stop();
}

} // namespace journal::http
