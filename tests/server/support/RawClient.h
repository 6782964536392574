#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace journal::testing {

// A client of the test server that writes what it is given byte for byte, over TLS or plain TCP, from a local
// address of its choice (any of 127.0.0.0/8), with a receive buffer as small as asked: for requests and readers that
// no HTTP library would make. Every wait is bounded.
class RawClient {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Connects over TCP; false from connected() when the server closed it at once.
    RawClient(int port, const std::string& fromAddress = "127.0.0.1", std::optional<int> receiveBuffer = std::nullopt);

    void handshake();
    // Writes over TLS once the handshake is done, else over the bare connection.
    void write(std::string_view bytes);
    // What comes until the server closes the connection, `within` at most.
    std::string readUntilClosed(Duration within);
    // Up to `most` bytes, waiting `within` at most: empty when nothing came, nullopt once the server closed it.
    std::optional<std::string> readSome(std::size_t most, Duration within);

private:
    // Runs the operation started, for `within` at most; a stalled one is cancelled.
    void runFor(Duration within);

    boost::asio::io_context io_;
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
    boost::beast::ssl_stream<boost::beast::tcp_stream> stream_;
    bool secured_ = false;
};

} // namespace journal::testing
