// Sets hostile clients on a running journal-server while a normal client asks it for a list, one fresh HTTPS
// connection a request as the journal's client makes them, and prints what the normal client met, quiet and under
// the load, and the server's memory:
//   hostile_clients --port PORT --ca FILE [--pid PID] [--seconds S] [--quiet-seconds S] [--trickling N] [--idle N]
//                   [--half-handshakes N] [--uploads N] [--upload-mib M] [--slow-readers N] [--addresses N]
//                   [--after-seconds S] [--command NAME]
// Trickling connections finish their handshake and then send a request's header a byte every 3 s; idle ones open a
// TCP connection and send nothing; half handshakes send the first bytes of a TLS ClientHello and stop; uploads send
// bodies far over the limit in chunks, as fast as they are taken; slow readers ask for the whole journal, plain,
// with a receive buffer of 4 KiB, and read 16 bytes a second of it. Each opens again once the server closed it. The
// hostile connections come from the addresses 127.0.0.2 on, --addresses of them in turn (default 10), the normal
// client from 127.0.0.1. With --after-seconds, the server's memory is read again that long after they all closed.
// Exit status 0 when every request of the normal client was answered with a JSON object, else 1.
#include "ServerHarness.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Options {
    unsigned short port = 0;
    std::string ca;
    long pid = 0;
    double seconds = 30;
    double quietSeconds = 10;
    int trickling = 0;
    int idle = 0;
    int halfHandshakes = 0;
    int uploads = 0;
    int uploadMiB = 50;
    int slowReaders = 0;
    int addresses = 10;
    double afterSeconds = 0;
    std::string command = "all_workshop";
};

Options parse(int argc, char** argv) {
    Options options;
    const std::map<std::string, std::function<void(const char*)>> setters = {
        {"--port", [&](const char* v) { options.port = static_cast<unsigned short>(std::stoi(v)); }},
        {"--ca", [&](const char* v) { options.ca = v; }},
        {"--pid", [&](const char* v) { options.pid = std::stol(v); }},
        {"--seconds", [&](const char* v) { options.seconds = std::stod(v); }},
        {"--quiet-seconds", [&](const char* v) { options.quietSeconds = std::stod(v); }},
        {"--trickling", [&](const char* v) { options.trickling = std::stoi(v); }},
        {"--idle", [&](const char* v) { options.idle = std::stoi(v); }},
        {"--half-handshakes", [&](const char* v) { options.halfHandshakes = std::stoi(v); }},
        {"--uploads", [&](const char* v) { options.uploads = std::stoi(v); }},
        {"--upload-mib", [&](const char* v) { options.uploadMiB = std::stoi(v); }},
        {"--slow-readers", [&](const char* v) { options.slowReaders = std::stoi(v); }},
        {"--addresses", [&](const char* v) { options.addresses = std::stoi(v); }},
        {"--after-seconds", [&](const char* v) { options.afterSeconds = std::stod(v); }},
        {"--command", [&](const char* v) { options.command = v; }},
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto setter = setters.find(argv[i]);
        if (setter == setters.end())
            throw std::invalid_argument(std::string("unknown option ") + argv[i]);
        setter->second(argv[i + 1]);
    }
    if (options.port == 0 || options.ca.empty())
        throw std::invalid_argument("--port and --ca are required");
    return options;
}

const tcp::endpoint& server(const Options& options) {
    static const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), options.port);
    return endpoint;
}

// The server's resident memory now, in KiB.
long residentKiB(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return 0;
}

// The journal's client: a fresh connection a request, the answer read whole.
class NormalClient {
public:
    explicit NormalClient(const Options& options)
        : options_(options) {
        tls_.load_verify_file(options.ca);
        tls_.set_verify_mode(net::ssl::verify_peer);
        body_ = journal::testing::formBody({{"command", options.command}});
    }

    // Milliseconds to the whole answer; negative when it was no JSON object.
    double request() {
        const auto started = Clock::now();
        try {
            beast::ssl_stream<beast::tcp_stream> stream(io_, tls_);
            SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
            beast::get_lowest_layer(stream).connect(server(options_));
            stream.handshake(net::ssl::stream_base::client);
            http::request<http::string_body> request{http::verb::post, "/api/index", 11};
            request.set(http::field::host, "localhost");
            request.set(http::field::content_type, "application/x-www-form-urlencoded; charset=utf-8");
            request.body() = body_;
            request.prepare_payload();
            http::write(stream, request);
            beast::flat_buffer buffer;
            http::response<http::string_body> response;
            http::read(stream, buffer, response);
            if (!nlohmann::json::parse(response.body(), nullptr, false).is_object())
                return -1;
        } catch (const std::exception& error) {
            std::cerr << "normal request failed: " << error.what() << "\n";
            return -1;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }

private:
    const Options& options_;
    net::io_context io_;
    net::ssl::context tls_{net::ssl::context::tls_client};
    std::string body_;
};

struct Latencies {
    std::vector<double> answered;
    int failed = 0;

    double percentile(double share) {
        if (answered.empty())
            return 0;
        std::sort(answered.begin(), answered.end());
        return answered[std::min(answered.size() - 1, static_cast<std::size_t>(share * answered.size()))];
    }
};

Latencies requestFor(NormalClient& client, double seconds) {
    Latencies latencies;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const double took = client.request();
        if (took < 0)
            ++latencies.failed;
        else
            latencies.answered.push_back(took);
    }
    return latencies;
}

// The hostile clients, on one thread that never waits for any of them.
class HostileLoad {
public:
    explicit HostileLoad(const Options& options)
        : options_(options) {
        tls_.set_verify_mode(net::ssl::verify_none);
        std::string header = "POST /api/index HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: 100\r\n";
        for (int i = 0; header.size() < 4096; ++i)
            header += "X-Slow-" + std::to_string(i) + ": a\r\n";
        trickledHeader_ = header + "\r\n";
        upload_ = "POST /api/index HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n";
        chunk_ = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
        const std::string journal = journal::testing::formBody({{"command", "all_service"}});
        journalRequest_ = "POST /api/index HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
                          "application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(journal.size()) + "\r\n\r\n" + journal;
    }

    void start() {
        for (int i = 0; i < options_.trickling; ++i)
            trickle();
        for (int i = 0; i < options_.idle; ++i)
            idle();
        for (int i = 0; i < options_.halfHandshakes; ++i)
            halfHandshake();
        for (int i = 0; i < options_.uploads; ++i)
            upload();
        for (int i = 0; i < options_.slowReaders; ++i)
            readSlowly();
        thread_ = std::thread([this] { io_.run(); });
    }

    void stop() {
        io_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    long long uploadBytesSent() const { return uploadBytes_; }
    long long reopened() const { return reopened_; }

private:
    using TlsStream = beast::ssl_stream<beast::tcp_stream>;

    // Opens `socket` from the next of the hostile addresses, with a receive buffer of `receiveBytes` if given.
    void openFromNextAddress(tcp::socket& socket, int receiveBytes = 0) {
        const int address = 2 + static_cast<int>(nextAddress_++ % static_cast<unsigned>(options_.addresses));
        socket.open(tcp::v4());
        if (receiveBytes > 0)
            socket.set_option(net::socket_base::receive_buffer_size(receiveBytes));
        socket.bind({net::ip::make_address_v4(0x7f000000u | static_cast<unsigned>(address)), 0});
    }

    // Connects and finishes the handshake, then `then`; `again` once the server closed the connection.
    void openTls(std::function<void(const std::shared_ptr<TlsStream>&)> then, std::function<void()> again,
                 int receiveBytes = 0) {
        auto stream = std::make_shared<TlsStream>(io_, tls_);
        openFromNextAddress(beast::get_lowest_layer(*stream).socket(), receiveBytes);
        beast::get_lowest_layer(*stream).async_connect(server(options_), [=, this](beast::error_code error) {
            if (error)
                return reopen(again);
            stream->async_handshake(net::ssl::stream_base::client, [=, this](beast::error_code error) {
                if (error)
                    return reopen(again);
                then(stream);
            });
        });
    }

    void trickle() {
        openTls([this](const auto& stream) { trickleByte(stream, 0); }, [this] { trickle(); });
    }

    void trickleByte(const std::shared_ptr<TlsStream>& stream, std::size_t at) {
        net::async_write(*stream, net::buffer(trickledHeader_.data() + at % trickledHeader_.size(), 1),
                         [this, stream, at](beast::error_code error, std::size_t) {
                             if (error)
                                 return reopen([this] { trickle(); });
                             auto timer = std::make_shared<net::steady_timer>(io_, std::chrono::seconds(3));
                             timer->async_wait(
                                 [this, stream, timer, at](beast::error_code) { trickleByte(stream, at + 1); });
                         });
    }

    // Waits until the server closes `socket`, then calls `again`.
    void awaitClose(const std::shared_ptr<tcp::socket>& socket, std::function<void()> again) {
        auto buffer = std::make_shared<std::array<char, 256>>();
        socket->async_read_some(net::buffer(*buffer),
                                [this, socket, buffer, again](beast::error_code error, std::size_t) {
                                    if (error)
                                        return reopen(again);
                                    awaitClose(socket, again);
                                });
    }

    void idle() {
        auto socket = std::make_shared<tcp::socket>(io_);
        openFromNextAddress(*socket);
        socket->async_connect(server(options_), [this, socket](beast::error_code error) {
            if (error)
                return reopen([this] { idle(); });
            awaitClose(socket, [this] { idle(); });
        });
    }

    void halfHandshake() {
        auto socket = std::make_shared<tcp::socket>(io_);
        openFromNextAddress(*socket);
        socket->async_connect(server(options_), [this, socket](beast::error_code error) {
            if (error)
                return reopen([this] { halfHandshake(); });
            // A TLS record header of a ClientHello and the first bytes of its body.
            static constexpr unsigned char start[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03, 0x03};
            net::async_write(*socket, net::buffer(start), [this, socket](beast::error_code error, std::size_t) {
                if (error)
                    return reopen([this] { halfHandshake(); });
                awaitClose(socket, [this] { halfHandshake(); });
            });
        });
    }

    void upload() {
        openTls(
            [this](const std::shared_ptr<TlsStream>& stream) {
                net::async_write(*stream, net::buffer(upload_), [this, stream](beast::error_code error, std::size_t) {
                    if (error)
                        return reopen([this] { upload(); });
                    uploadChunk(stream, 0);
                });
            },
            [this] { upload(); });
    }

    void uploadChunk(const std::shared_ptr<TlsStream>& stream, long long sent) {
        if (sent >= static_cast<long long>(options_.uploadMiB) << 20)
            return reopen([this] { upload(); }); // the server must have refused it long before
        net::async_write(*stream, net::buffer(chunk_), [this, stream, sent](beast::error_code error, std::size_t n) {
            uploadBytes_ += static_cast<long long>(n);
            if (error)
                return reopen([this] { upload(); });
            uploadChunk(stream, sent + static_cast<long long>(n));
        });
    }

    void readSlowly() {
        openTls(
            [this](const std::shared_ptr<TlsStream>& stream) {
                net::async_write(*stream, net::buffer(journalRequest_),
                                 [this, stream](beast::error_code error, std::size_t) {
                                     if (error)
                                         return reopen([this] { readSlowly(); });
                                     readALittle(stream);
                                 });
            },
            [this] { readSlowly(); }, 4096);
    }

    void readALittle(const std::shared_ptr<TlsStream>& stream) {
        auto buffer = std::make_shared<std::array<char, 16>>();
        stream->async_read_some(net::buffer(*buffer), [this, stream, buffer](beast::error_code error, std::size_t) {
            if (error)
                return reopen([this] { readSlowly(); });
            auto timer = std::make_shared<net::steady_timer>(io_, std::chrono::seconds(1));
            timer->async_wait([this, stream, timer](beast::error_code) { readALittle(stream); });
        });
    }

    // A connection the server closed is opened again after a moment, as a hostile client would.
    void reopen(std::function<void()> again) {
        ++reopened_;
        auto timer = std::make_shared<net::steady_timer>(io_, std::chrono::milliseconds(100));
        timer->async_wait([timer, again](beast::error_code) { again(); });
    }

    const Options& options_;
    net::io_context io_;
    net::ssl::context tls_{net::ssl::context::tls_client};
    std::string trickledHeader_, upload_, chunk_, journalRequest_;
    unsigned nextAddress_ = 0;
    std::atomic<long long> uploadBytes_ = 0;
    std::atomic<long long> reopened_ = 0;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const Options options = parse(argc, argv);
        NormalClient client(options);
        Latencies quiet = requestFor(client, options.quietSeconds);
        const long quietKiB = options.pid ? residentKiB(options.pid) : 0;

        auto load = std::make_unique<HostileLoad>(options);
        load->start();
        std::atomic<bool> measuring = true;
        std::atomic<long> peakKiB = quietKiB;
        std::thread memory([&] {
            while (measuring) {
                if (options.pid)
                    peakKiB = std::max(peakKiB.load(), residentKiB(options.pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // The hostile connections take their places first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        Latencies loaded = requestFor(client, options.seconds);
        measuring = false;
        memory.join();
        load->stop();
        const long long uploadBytes = load->uploadBytesSent();
        const long long reopened = load->reopened();
        load.reset(); // closes every hostile connection
        long afterKiB = 0;
        if (options.pid && options.afterSeconds > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(options.afterSeconds));
            afterKiB = residentKiB(options.pid);
        }

        const double quietP99 = quiet.percentile(0.99);
        const double loadedP99 = loaded.percentile(0.99);
        std::printf("hostile load from %d addresses: %d trickling, %d idle, %d half handshakes, %d uploads of %d MiB "
                    "(%.0f MiB sent), %d slow readers, %lld connections opened again\n",
                    options.addresses, options.trickling, options.idle, options.halfHandshakes, options.uploads,
                    options.uploadMiB, static_cast<double>(uploadBytes) / (1 << 20), options.slowReaders, reopened);
        std::printf("normal client quiet:  %zu answered, %d failed, median %.1f ms, p99 %.1f ms\n",
                    quiet.answered.size(), quiet.failed, quiet.percentile(0.5), quietP99);
        std::printf("normal client loaded: %zu answered, %d failed, median %.1f ms, p99 %.1f ms, p99 ratio %.2f, "
                    "worst %.1f ms\n",
                    loaded.answered.size(), loaded.failed, loaded.percentile(0.5), loadedP99,
                    quietP99 > 0 ? loadedP99 / quietP99 : 0.0, loaded.percentile(1.0));
        if (options.pid)
            std::printf("server memory: %.1f MB quiet, %.1f MB at most under the load (+%.1f MB)\n", quietKiB / 1024.0,
                        peakKiB / 1024.0, (peakKiB - quietKiB) / 1024.0);
        if (afterKiB > 0)
            std::printf("server memory %.0f s after the load: %.1f MB (%+.1f MB against quiet)\n", options.afterSeconds,
                        afterKiB / 1024.0, (afterKiB - quietKiB) / 1024.0);
        return quiet.failed == 0 && loaded.failed == 0 && !loaded.answered.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "hostile_clients: " << error.what() << "\n";
        return 2;
    }
}
