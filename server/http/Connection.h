#pragma once

#include "http/AddressLimits.h"
#include "http/JournalHttpServer.h"
#include "http/KeyGuesses.h"
#include "http/StreamedAnswer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace journal::http {

// The commands running for the connections of a server, so that a server stopping can stop them.
class CommandsInFlight {
public:
    void add(const std::shared_ptr<StreamedAnswer>& answer);
    void remove(const std::shared_ptr<StreamedAnswer>& answer);
    void abandonAll();
    // Once every command ended: their connections will never hear of it.
    void forgetAll();

private:
    std::mutex mutex_;
    std::unordered_set<std::shared_ptr<StreamedAnswer>> answers_;
};

// What the connections of one server share.
struct ConnectionShared {
    const protocol::Protocol& protocol;
    const HttpLimits& limits;
    boost::asio::ssl::context& tls;
    KeyGuesses& keyGuesses;
    CommandsInFlight& commands;
    CommandSlots& commandSlots;
    StreamedAnswer::Runner runCommand;
};

// One client's connection: the TLS handshake, its requests one after another, each answered as a JSON object.
// Every step is a handler on the connection's strand; none waits, so a slow client holds no thread, and each read
// and write has its deadline.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, std::string peer, OpenConnections::Place place,
               ConnectionShared& shared);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start();

private:
    using Clock = std::chrono::steady_clock;
    using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    boost::beast::tcp_stream& transport() { return boost::beast::get_lowest_layer(*stream_); }

    // The client's first TLS record, its ClientHello, is taken in before the TLS session is made: a session and its
    // buffers take some 90 KB, a socket and the record's bytes almost nothing. A connection that closes or sends no
    // TLS never gets a session.
    void readHello();
    void dropBeforeTls();
    void beginTls();

    void readHeader();
    void onHeader(boost::beast::error_code error);
    // Refuses framing that RFC 9112 does not allow, or that a proxy in front could read otherwise; true if refused.
    bool refusesFraming();
    void readBody();
    void onBody(boost::beast::error_code error);
    // Answers a request that could not be read, if it can be answered at all, and closes.
    void refuseUnread(boost::beast::error_code error);
    void answer(Request request);
    // Once the address has a free command slot.
    void runCommand(std::optional<std::string> data, std::optional<std::string> key, JsonText::Encoding encoding);
    void startCommand();
    // Lets go of the command, stopping it at its next piece if it still runs.
    void endCommand();
    // On the strand, whenever the command handed over a piece or ended.
    void onProgress();
    // The client stopped reading a streamed answer: the command is stopped, and logged by its name once it ended.
    void dropClient();
    void logDropped();
    // The answer's deadline starts: its grace, then what it sent at the minimum rate.
    void beginAnswer();
    // Writes unsent_ within the answer's deadline, then calls `after`.
    using AfterWrite = std::function<void(boost::beast::error_code)>;
    void writeAnswer(AfterWrite after);
    void startStreaming();
    void sendPieces();
    void endStream();
    void sendWhole(int status, JsonText body, std::string_view command, std::string_view outcome);
    // The status line and header lines of an answer of `status`, of `length` or else chunked.
    std::string head(int status, std::optional<std::size_t> length, bool compressed) const;
    void afterAnswer(boost::beast::error_code error);
    void close();
    void lingerAndClose();
    void discardUntilClosed();

    ConnectionShared& shared_;
    std::string peer_;
    OpenConnections::Place place_;
    boost::asio::ip::tcp::socket socket_; // until the TLS session takes it
    boost::asio::steady_timer firstBytes_;
    Clock::time_point accepted_;
    std::string hello_; // the first TLS record, until the handshake took it
    std::optional<Stream> stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    bool firstRequest_ = true;
    JsonText::Encoding encoding_ = JsonText::Encoding::Identity; // of the answer being sent
    bool refusedUnread_ = false;                                 // what follows the request is not read
    unsigned version_ = 11;                                      // of the request being answered
    bool headOnly_ = false;                                      // HEAD: the answer's header without its body
    bool keepAlive_ = false;
    Clock::time_point started_;
    // The command waiting for a slot of its address; the timer holds the connection meanwhile.
    boost::asio::steady_timer slotWait_;
    std::optional<std::string> pendingData_, pendingKey_;
    // The answer being written: since when, and how many bytes its writes took so far.
    Clock::time_point answerStarted_;
    std::size_t answerBytes_ = 0;
    bool clientGone_ = false;
    // The answer being sent, and what its writes refer to until they complete.
    std::shared_ptr<StreamedAnswer> command_;
    bool streaming_ = false;
    bool writing_ = false;
    std::string head_;
    std::string chunkHead_;
    std::string piece_;
    JsonText body_;
    std::vector<boost::asio::const_buffer> buffers_;
    boost::beast::buffers_suffix<std::vector<boost::asio::const_buffer>> unsent_; // of buffers_
    std::string commandName_, outcome_;
    std::vector<char> discarded_;
    std::size_t discardedBytes_ = 0;
};

} // namespace journal::http
