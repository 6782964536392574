#pragma once

#include "protocol/Protocol.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace journal::http {

// What a connection may take of the server, so that slow, idle and oversized requests cost little and hold nobody
// else up.
struct HttpLimits {
    // A larger body, chunked or not, is refused as soon as it passes this, without reading the rest.
    std::size_t bodyBytes = 1024 * 1024;
    // The request line and header lines together.
    std::size_t headerBytes = 16 * 1024;
    // For the TLS handshake and the whole first request, or a later request once its first byte came.
    std::chrono::steady_clock::duration requestDeadline = std::chrono::seconds(10);
    // Between the answer and the next request of a connection kept alive.
    std::chrono::steady_clock::duration idleTimeout = std::chrono::seconds(5);
    // An answer must reach its client at minimumSendRate bytes a second on average, after this grace: a client that
    // stops reading, or reads a few bytes a second, is dropped, whatever the size of each write.
    std::chrono::steady_clock::duration writeTimeout = std::chrono::seconds(30);
    std::size_t minimumSendRate = 32 * 1024;
    // A refused upload is read on and thrown away this long after its answer, and this much of it at most, so that
    // its sender reads the answer before the connection is reset.
    std::chrono::steady_clock::duration lingerTime = std::chrono::seconds(1);
    std::size_t lingerBytes = 4 * 1024 * 1024;
    // Commands run at once; more wait for a thread. The HTTP side never waits for a command.
    std::size_t commandThreads = 16;
    // Commands of one address run at once; more wait for one of them to end. A command whose client does not read
    // holds its thread until it is dropped: five addresses holding their most leave a thread for everybody else.
    std::size_t commandsPerAddress = 3;
    // Connections open at once from one address and from all; more are closed as soon as they come. A plant's
    // workstations behind one NAT address fit in the first.
    std::size_t connectionsPerAddress = 256;
    std::size_t connections = 4096;
    // Answers go gzip-compressed to clients that take it (see acceptsGzip); off for diagnosis.
    bool compression = true;
};

// HTTPS front of the protocol: POST /api/index with a form of `data` and `key`. Every answer, errors of HTTP
// itself included, is one JSON object. Protocol answers (successes and refusals) have status 200; a body that is
// not a form gets 400 or 415, a body over the limit 413, header lines over the limit 431, another path 404, too many
// wrong keys from one address 429, a full disk 503, another internal fault 500. Connections are served by a few
// threads that never wait for a client: a slow or idle client holds no thread.
class JournalHttpServer {
public:
    // Throws std::runtime_error when the certificate or key cannot be loaded.
    JournalHttpServer(const protocol::Protocol& protocol, const std::filesystem::path& certificate,
                      const std::filesystem::path& key, HttpLimits limits = {});
    ~JournalHttpServer();
    JournalHttpServer(const JournalHttpServer&) = delete;
    JournalHttpServer& operator=(const JournalHttpServer&) = delete;

    // Port 0 takes a free port. Returns the bound port; throws std::runtime_error when it cannot bind, also when
    // another server listens there.
    int bind(const std::string& host, int port);
    // Serves until stop() is called from another thread or a signal handler's helper.
    void serve();
    bool isServing() const;
    void stop();

private:
    class Serving;
    std::unique_ptr<Serving> serving_;
};

} // namespace journal::http
