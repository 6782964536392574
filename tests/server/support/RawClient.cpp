/*
 * Starts each operation of a test client asynchronously on its own io_context, runs it for a
 * bounded time, and cancels it if it stalls. The socket is sized and bound before it connects.
 * After handshake sets secured_, writes and reads go through the TLS stream instead of the bare
 * TCP layer.
 */
#include "RawClient.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <stdexcept>

namespace journal::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
using net::ip::tcp;

RawClient::RawClient(int port, const std::string& fromAddress, std::optional<int> receiveBuffer)
    : stream_(io_, tls_) {
    // No certificate is checked, so the handshake accepts the test server's certificate.
    tls_.set_verify_mode(net::ssl::verify_none);
    tcp::socket& socket = beast::get_lowest_layer(stream_).socket();
    socket.open(tcp::v4());
    if (receiveBuffer)
        socket.set_option(net::socket_base::receive_buffer_size(*receiveBuffer));
    socket.bind({net::ip::make_address(fromAddress), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
}

void RawClient::runFor(Duration within) {
    // Needed because the previous run left the context stopped.
    io_.restart();
    io_.run_for(within);
    // Still pending after `within`: cancelling makes the handler complete with operation_aborted,
    // and run returns once it has.
    if (!io_.stopped()) {
        beast::get_lowest_layer(stream_).cancel();
        io_.run();
    }
}

void RawClient::handshake() {
    // Stays timed_out only if the handler never ran.
    beast::error_code result = net::error::timed_out;
    stream_.async_handshake(net::ssl::stream_base::client, [&](beast::error_code error) { result = error; });
    runFor(std::chrono::seconds(10));
    if (result)
        throw std::runtime_error("TLS handshake failed: " + result.message());
    secured_ = true;
}

void RawClient::write(std::string_view bytes) {
    beast::error_code result = net::error::timed_out;
    const auto done = [&](beast::error_code error, std::size_t) { result = error; };
    if (secured_)
        net::async_write(stream_, net::buffer(bytes), done);
    else
        net::async_write(beast::get_lowest_layer(stream_), net::buffer(bytes), done);
    runFor(std::chrono::seconds(10));
    if (result)
        throw std::runtime_error("write failed: " + result.message());
}

std::optional<std::string> RawClient::readSome(std::size_t most, Duration within) {
    std::string bytes(most, '\0');
    std::size_t read = 0;
    beast::error_code result;
    const auto done = [&](beast::error_code error, std::size_t n) {
        result = error;
        read = n;
    };
    if (secured_)
        stream_.async_read_some(net::buffer(bytes), done);
    else
        beast::get_lowest_layer(stream_).async_read_some(net::buffer(bytes), done);
    runFor(within);
    bytes.resize(read);
    // A cancelled read means nothing came in time and returns the empty string; any other error
    // with no bytes, such as end of stream, means the server closed.
    if (result && result != net::error::operation_aborted && read == 0)
        return std::nullopt;
    return bytes;
}

std::string RawClient::readUntilClosed(Duration within) {
    const auto end = std::chrono::steady_clock::now() + within;
    std::string all;
    while (std::chrono::steady_clock::now() < end) {
        // Each read gets only the time left, so the loop as a whole stays within `within`.
        const auto some = readSome(64 * 1024, end - std::chrono::steady_clock::now());
        if (!some)
            break;
        all += *some;
    }
    return all;
}

} // namespace journal::testing
