#include "http/Connection.h"

#include "http/ContentCoding.h"
#include "http/FormBody.h"
#include "http/RequestLog.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <charconv>
#include <malloc.h>
#include <sstream>

namespace journal::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr const char* jsonContentType = "application/json; charset=utf-8";
constexpr std::string_view continueLine = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view lastChunk = "0\r\n\r\n";
// The most one write of an answer takes, so that its deadline follows what the client took.
constexpr std::size_t sliceBytes = 64 * 1024;

int statusOf(protocol::Outcome outcome) {
    switch (outcome) {
    case protocol::Outcome::Success:
    case protocol::Outcome::Refused:
    case protocol::Outcome::WrongKey:
        return 200;
    case protocol::Outcome::DiskFull:
        return 503;
    case protocol::Outcome::Failed:
        break;
    }
    return 500;
}

std::string_view outcomeName(protocol::Outcome outcome) {
    switch (outcome) {
    case protocol::Outcome::Success:
        return "ok";
    case protocol::Outcome::Refused:
        return "refused";
    case protocol::Outcome::WrongKey:
        return "wrong-key";
    case protocol::Outcome::DiskFull:
        return "disk-full";
    case protocol::Outcome::Failed:
        break;
    }
    return "failed";
}

bool isFault(protocol::Outcome outcome) {
    return outcome == protocol::Outcome::Failed || outcome == protocol::Outcome::DiskFull;
}

JsonText errorBody(std::string_view message) {
    return protocol::refusalBody(message);
}

std::optional<std::string> field(const std::map<std::string, std::string>& fields, const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

void CommandsInFlight::add(const std::shared_ptr<StreamedAnswer>& answer) {
    const std::lock_guard lock(mutex_);
    answers_.insert(answer);
}

void CommandsInFlight::remove(const std::shared_ptr<StreamedAnswer>& answer) {
    const std::lock_guard lock(mutex_);
    answers_.erase(answer);
}

void CommandsInFlight::abandonAll() {
    const std::lock_guard lock(mutex_);
    for (const auto& answer : answers_)
        answer->abandon();
}

void CommandsInFlight::forgetAll() {
    const std::lock_guard lock(mutex_);
    for (const auto& answer : answers_)
        answer->forgetListener();
    answers_.clear();
}

Connection::Connection(net::ip::tcp::socket socket, std::string peer, OpenConnections::Place place,
                       ConnectionShared& shared)
    : shared_(shared)
    , peer_(std::move(peer))
    , place_(std::move(place))
    , socket_(std::move(socket))
    , firstBytes_(socket_.get_executor())
    , slotWait_(socket_.get_executor()) {}

Connection::~Connection() {
    endCommand();
}

void Connection::endCommand() {
    if (!command_)
        return;
    command_->abandon(); // a command that ended already is not hurt by it
    shared_.commands.remove(command_);
    command_.reset();
}

void Connection::start() {
    accepted_ = Clock::now();
    // The handshake and the first request have one deadline together, from the connection on.
    firstBytes_.expires_at(accepted_ + shared_.limits.requestDeadline);
    firstBytes_.async_wait([self = shared_from_this()](beast::error_code error) {
        if (!error)
            self->socket_.close(error);
    });
    readHello();
}

// A TLS record: its type (22, a handshake), two bytes of version, two of length, then that many bytes. Reads, unlike
// waits for readiness, look at the socket first: bytes that came before the read began are not waited for again.
void Connection::readHello() {
    constexpr std::size_t recordHeader = 5;
    constexpr std::size_t longestRecord = 16384 + 2048;
    hello_.resize(recordHeader);
    net::async_read(socket_, net::buffer(hello_), [self = shared_from_this()](beast::error_code error, std::size_t) {
        const auto byte = [&self](std::size_t at) { return static_cast<unsigned char>(self->hello_[at]); };
        const std::size_t length = error ? 0 : byte(3) * 256u + byte(4);
        if (error || byte(0) != 22 || length == 0 || length > longestRecord)
            return self->dropBeforeTls();
        self->hello_.resize(recordHeader + length);
        net::async_read(self->socket_, net::buffer(self->hello_.data() + recordHeader, length),
                        [self](beast::error_code error, std::size_t) {
                            if (error)
                                return self->dropBeforeTls();
                            self->firstBytes_.cancel();
                            self->beginTls();
                        });
    });
}

void Connection::dropBeforeTls() {
    firstBytes_.cancel();
    beast::error_code ignored;
    socket_.close(ignored);
}

void Connection::beginTls() {
    stream_.emplace(std::move(socket_), shared_.tls);
    transport().expires_at(accepted_ + shared_.limits.requestDeadline);
    stream_->async_handshake(net::ssl::stream_base::server, net::buffer(hello_),
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                                 self->hello_ = std::string();
                                 if (!error)
                                     self->readHeader();
                             });
}

void Connection::readHeader() {
    parser_.emplace();
    parser_->body_limit(shared_.limits.bodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(shared_.limits.headerBytes));
    if (!firstRequest_)
        transport().expires_after(shared_.limits.idleTimeout);
    http::async_read_header(
        *stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onHeader(error); });
}

void Connection::onHeader(beast::error_code error) {
    if (error)
        return refuseUnread(error);
    version_ = parser_->get().version();
    headOnly_ = parser_->get().method() == http::verb::head;
    if (refusesFraming())
        return;
    if (!firstRequest_)
        transport().expires_after(shared_.limits.requestDeadline);
    const auto expect = parser_->get()[http::field::expect];
    if (!beast::iequals(expect, "100-continue"))
        return readBody();
    net::async_write(*stream_, net::buffer(continueLine),
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         if (!error)
                             self->readBody();
                     });
}

void Connection::readBody() {
    http::async_read(*stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) { self->onBody(error); });
}

void Connection::onBody(beast::error_code error) {
    if (error)
        return refuseUnread(error);
    firstRequest_ = false;
    started_ = Clock::now();
    transport().expires_never(); // the command takes its time; each write has a deadline of its own
    Request request = parser_->release();
    try {
        answer(std::move(request));
    } catch (const std::exception& fault) {
        logFault(peer_, {}, fault.what());
        sendWhole(500, errorBody("Внутренняя ошибка сервера."), {}, "failed");
    }
}

bool Connection::refusesFraming() {
    const auto& header = parser_->get();
    std::vector<beast::string_view> codings;
    const auto [first, last] = header.equal_range(http::field::transfer_encoding);
    for (auto field = first; field != last; ++field) {
        for (const auto coding : http::token_list(field->value()))
            codings.push_back(coding);
    }
    const bool anyCoding = header.count(http::field::transfer_encoding) > 0;
    // Chunked is the only coding the server takes, and the body's one framing; HTTP/1.0 has no chunks at all.
    const bool badFraming = anyCoding && (version_ < 11 || header.count(http::field::content_length) > 0 ||
                                          codings.size() != 1 || !beast::iequals(codings.front(), "chunked"));
    const bool badHost = version_ >= 11 && header.count(http::field::host) != 1;
    if (!badFraming && !badHost)
        return false;
    started_ = Clock::now();
    keepAlive_ = false;
    refusedUnread_ = true;
    sendWhole(400, errorBody("Неверный запрос HTTP."), {}, "http-400");
    return true;
}

void Connection::refuseUnread(beast::error_code error) {
    // A client gone, or too slow for the deadline, gets nothing: it would read nothing either.
    const bool malformed = error.category() == http::make_error_code(http::error::bad_method).category() &&
                           error != http::error::end_of_stream && error != http::error::partial_message;
    if (!malformed)
        return;
    started_ = Clock::now();
    keepAlive_ = false;
    refusedUnread_ = true;
    if (error == http::error::body_limit) {
        sendWhole(413, errorBody("Запрос слишком большой."), {}, "http-413");
        return;
    }
    if (error == http::error::header_limit) {
        sendWhole(431, errorBody("Заголовки запроса слишком велики."), {}, "http-431");
        return;
    }
    sendWhole(400, errorBody("Неверный запрос HTTP."), {}, "http-400");
}

void Connection::answer(Request request) {
    keepAlive_ = request.keep_alive();
    const std::string_view target(request.target().data(), request.target().size());
    if (request.method() != http::verb::post || target.substr(0, target.find('?')) != "/api/index")
        return sendWhole(404, errorBody("Неизвестный адрес: команды принимаются только запросом POST на /api/index."),
                         {}, "http-404");
    const auto contentType = request[http::field::content_type];
    if (!isFormContentType(std::string_view(contentType.data(), contentType.size())))
        return sendWhole(415, errorBody("Запрос должен быть формой (application/x-www-form-urlencoded)."), {},
                         "not-a-form");
    const auto fields = decodeForm(request.body());
    if (!fields)
        return sendWhole(400, errorBody("Тело запроса не является корректной формой."), {}, "not-a-form");
    if (shared_.keyGuesses.turnsAway(peer_, Clock::now()))
        return sendWhole(429,
                         errorBody("Слишком много попыток с неверным ключом доступа. Подождите минуту и повторите."),
                         {}, "turned-away");
    const auto acceptEncoding = request[http::field::accept_encoding];
    const bool gzip =
        shared_.limits.compression && acceptsGzip(std::string_view(acceptEncoding.data(), acceptEncoding.size()));
    runCommand(field(*fields, "data"), field(*fields, "key"),
               gzip ? JsonText::Encoding::Gzip : JsonText::Encoding::Identity);
}

void Connection::runCommand(std::optional<std::string> data, std::optional<std::string> key,
                            JsonText::Encoding encoding) {
    encoding_ = encoding;
    pendingData_ = std::move(data);
    pendingKey_ = std::move(key);
    // While the command waits for a slot, the timer's wait holds the connection; the slot is given back should the
    // connection be gone (the server stopping).
    slotWait_.expires_at(Clock::time_point::max());
    slotWait_.async_wait([self = shared_from_this()](beast::error_code) {});
    shared_.commandSlots.take(peer_, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return false;
        net::post(self->stream_->get_executor(), [self] { self->startCommand(); });
        return true;
    });
}

void Connection::startCommand() {
    slotWait_.cancel();
    const protocol::Protocol& protocol = shared_.protocol;
    CommandSlots& slots = shared_.commandSlots;
    const StreamedAnswer::Runner& run = shared_.runCommand;
    // The command holds the connection, which waits for it with no read or write of its own pending, until it ends.
    command_ = StreamedAnswer::start(
        [&protocol, data = std::move(pendingData_), key = std::move(pendingKey_), encoding = encoding_, client = peer_](
            const JsonText::PieceSink& sink) { return protocol.answer(data, key, sink, encoding, client); },
        [self = shared_from_this()] { net::post(self->stream_->get_executor(), [self] { self->onProgress(); }); },
        [&slots, &run, peer = peer_](std::function<void()> job) {
            run([&slots, peer, job = std::move(job)] {
                job();
                slots.release(peer);
            });
        });
    shared_.commands.add(command_);
}

void Connection::onProgress() {
    if (!command_)
        return;
    if (clientGone_)
        return logDropped();
    if (streaming_)
        return sendPieces();
    // Ended first: a command that ended tells for good whether it handed pieces over.
    const bool ended = command_->ended();
    if (command_->streams())
        return startStreaming();
    if (!ended)
        return;
    protocol::Answer& answer = command_->answer();
    if (isFault(answer.outcome))
        logFault(peer_, answer.command, answer.fault);
    if (answer.outcome == protocol::Outcome::WrongKey)
        shared_.keyGuesses.countWrongKey(peer_, Clock::now());
    const std::string command = answer.command;
    const std::string_view outcome = outcomeName(answer.outcome);
    const int status = statusOf(answer.outcome);
    JsonText body = std::move(answer.body);
    endCommand();
    sendWhole(status, std::move(body), command, outcome);
}

std::string Connection::head(int status, std::optional<std::size_t> length, bool compressed) const {
    http::response<http::empty_body> response{static_cast<http::status>(status), version_};
    response.set(http::field::content_type, jsonContentType);
    // Caches between the server and its clients must not give a compressed answer to a client that asked for none.
    response.set(http::field::vary, "Accept-Encoding");
    if (compressed)
        response.set(http::field::content_encoding, "gzip");
    if (length)
        response.content_length(*length);
    else
        response.chunked(true);
    response.keep_alive(keepAlive_);
    std::ostringstream text;
    text << response.base();
    return std::move(text).str();
}

void Connection::beginAnswer() {
    answerStarted_ = Clock::now();
    answerBytes_ = 0;
}

// However long the answer, each write takes a slice of it: the deadline follows the bytes the client took, not
// those handed to one write.
void Connection::writeAnswer(AfterWrite after) {
    if (net::buffer_size(unsent_) == 0)
        return after({});
    const auto slice = beast::buffers_prefix(sliceBytes, unsent_);
    answerBytes_ += net::buffer_size(slice);
    const auto allowed = std::chrono::duration<double>(static_cast<double>(answerBytes_) /
                                                       static_cast<double>(shared_.limits.minimumSendRate));
    transport().expires_at(answerStarted_ + shared_.limits.writeTimeout +
                           std::chrono::duration_cast<Clock::duration>(allowed));
    net::async_write(*stream_, slice,
                     [self = shared_from_this(), after = std::move(after)](beast::error_code error, std::size_t sent) {
                         if (error)
                             return after(error);
                         self->unsent_.consume(sent);
                         self->writeAnswer(std::move(after));
                     });
}

void Connection::dropClient() {
    clientGone_ = true;
    command_->abandon();
    logDropped();
}

void Connection::logDropped() {
    if (!command_->ended())
        return; // until its thread stopped it
    logRequest(peer_, command_->answer().command, "client-gone", Clock::now() - started_);
    endCommand();
}

void Connection::startStreaming() {
    streaming_ = true;
    writing_ = true;
    head_ = head(200, std::nullopt, encoding_ == JsonText::Encoding::Gzip);
    beginAnswer();
    buffers_.assign({net::buffer(head_)});
    unsent_ = beast::buffers_suffix(buffers_);
    writeAnswer([self = shared_from_this()](beast::error_code error) {
        self->writing_ = false;
        if (error)
            return self->dropClient();
        self->sendPieces();
    });
}

// A long answer goes out in chunks while it is being written. Should the read fail after the first one, the list is
// broken off and the answer ends as an error object, which the client shows instead of the list; where nothing can
// end it (the commit failed), the connection is closed without the last chunk, which no client takes for a whole
// answer.
void Connection::sendPieces() {
    if (writing_)
        return;
    if (auto piece = command_->nextPiece()) {
        writing_ = true;
        piece_ = std::move(*piece);
        char size[24];
        chunkHead_.assign(size, std::to_chars(size, size + sizeof size, piece_.size(), 16).ptr);
        chunkHead_ += "\r\n";
        buffers_.assign({net::buffer(chunkHead_), net::buffer(piece_), net::buffer(lineEnd)});
        unsent_ = beast::buffers_suffix(buffers_);
        writeAnswer([self = shared_from_this()](beast::error_code error) {
            self->writing_ = false;
            if (error)
                return self->dropClient();
            self->command_->recycle(std::move(self->piece_));
            self->sendPieces();
        });
        return;
    }
    if (command_->drained())
        endStream();
}

void Connection::endStream() {
    const protocol::Answer& answer = command_->answer();
    if (isFault(answer.outcome))
        logFault(peer_, answer.command, answer.fault);
    commandName_ = answer.command;
    const bool whole = command_->endsWhole();
    outcome_ = whole ? outcomeName(answer.outcome) : "cut";
    endCommand();
    streaming_ = false;
    if (!whole) {
        logRequest(peer_, commandName_, outcome_, Clock::now() - started_);
        return close();
    }
    writing_ = true;
    buffers_.assign({net::buffer(lastChunk)});
    unsent_ = beast::buffers_suffix(buffers_);
    writeAnswer([self = shared_from_this()](beast::error_code error) {
        self->writing_ = false;
        // Each thread allocates from a malloc arena of its own, which would keep a long answer's memory.
        malloc_trim(0);
        self->afterAnswer(error);
    });
}

// Short answers (every error among them) go in one piece; an answer of a writer, however long, as it was written,
// never copied into one string.
void Connection::sendWhole(int status, JsonText body, std::string_view command, std::string_view outcome) {
    commandName_ = command;
    outcome_ = outcome;
    body_ = std::move(body);
    head_ = head(status, body_.size(), body_.isCompressed());
    buffers_.assign({net::buffer(head_)});
    if (!headOnly_) {
        for (const std::string& piece : body_.pieces())
            buffers_.push_back(net::buffer(piece));
    }
    writing_ = true;
    beginAnswer();
    unsent_ = beast::buffers_suffix(buffers_);
    writeAnswer([self = shared_from_this()](beast::error_code error) {
        self->writing_ = false;
        self->body_ = JsonText();
        if (self->refusedUnread_ && !error) {
            logRequest(self->peer_, self->commandName_, self->outcome_, Clock::now() - self->started_);
            return self->lingerAndClose();
        }
        self->afterAnswer(error);
    });
}

void Connection::afterAnswer(beast::error_code error) {
    logRequest(peer_, commandName_, error ? "client-gone" : outcome_, Clock::now() - started_);
    if (error)
        return endCommand();
    if (keepAlive_)
        return readHeader();
    close();
}

void Connection::close() {
    transport().expires_after(shared_.limits.lingerTime);
    stream_->async_shutdown([self = shared_from_this()](beast::error_code) {});
}

// The sender of a refused upload may still be sending: its bytes are read and thrown away for a moment after the
// answer, as a connection closed with bytes unread is reset and the answer could be lost with it.
void Connection::lingerAndClose() {
    beast::error_code ignored;
    transport().socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    transport().expires_after(shared_.limits.lingerTime);
    discarded_.resize(64 * 1024);
    discardUntilClosed();
}

void Connection::discardUntilClosed() {
    transport().async_read_some(net::buffer(discarded_),
                                [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                                    self->discardedBytes_ += bytes;
                                    if (!error && self->discardedBytes_ < self->shared_.limits.lingerBytes)
                                        self->discardUntilClosed();
                                });
}

} // namespace journal::http
