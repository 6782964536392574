/*
 * Checks over raw connections how the server frames HTTP/1.x requests and how deep a JSON command
 * may nest. Each test starts a SQLite-backed ServerHarness. `exchange` writes a case's bytes with
 * a well-formed request pipelined behind them, then reads everything until the server closes.
 * Counting the status lines then shows whether the server went on reading after the first request.
 * The nesting limit is checked both over HTTP and, for inputs beyond the body limit, by calling
 * protocol::Protocol in process.
 */
#include "RawClient.h"
#include "ServerHarness.h"

#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Longest wait for the server to close a connection; a server that keeps it open fails the read
// instead of hanging the test.
constexpr auto patience = std::chrono::seconds(10);

// A request of the journal's client, framed as `head` says (the request line and the header lines before the blank
// one), with `body` as it is sent.
std::string request(std::string_view head, std::string_view body) {
    // The head carries no trailing line break, so the CRLF pair here both ends its last header
    // line and adds the blank line that ends the head.
    return std::string(head) + "\r\n\r\n" + std::string(body);
}

// A url-encoded form asking for all workshops; both the bodies and the Content-Length values below
// come from it.
std::string workshopsForm() {
    return formBody({{"command", "all_workshop"}});
}

// The length always counts the bytes of the plain workshops form, even when the body that follows
// is chunked, so "chunked with a length" sends a length that disagrees with its body.
std::string withLength(std::string_view head) {
    return std::string(head) + "\r\nContent-Length: " + std::to_string(workshopsForm().size());
}

// One chunk and then the last, empty chunk with no trailer. For example, a 20-byte body is framed
// as "14\r\n", the body, "\r\n0\r\n\r\n".
std::string chunked(std::string_view body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + std::string(body) + "\r\n0\r\n\r\n";
}

// Ends without CRLF so that callers can append "\r\nName: value" header lines.
constexpr std::string_view formHead = "POST /api/index HTTP/1.1\r\nHost: localhost\r\n"
                                      "Content-Type: application/x-www-form-urlencoded";

// Counts each "HTTP/1." in what was received, taking each one as an answer's status line. The
// search restarts one byte past each match.
std::size_t answersIn(const std::string& received) {
    std::size_t count = 0;
    for (std::size_t at = received.find("HTTP/1."); at != std::string::npos; at = received.find("HTTP/1.", at + 1))
        ++count;
    return count;
}

struct Framing {
    const char* what;
    std::string head;
    std::string body;
};

class HttpFraming : public ::testing::Test {
protected:
    // A fresh server for each test, so a connection closed by one case cannot affect the next
    // test.
    ServerHarness server{Backend::Sqlite};

    // What the server sends back for `bytes`, with a well-formed request pipelined behind them.
    std::string exchange(const std::string& bytes) const {
        // A new connection for each exchange, since a refused request closes its connection.
        RawClient client(server.port());
        client.handshake();
        // Both requests go out in one write, so the second sits behind the first exactly as a
        // smuggled request would. Its Connection: close makes the server end the exchange once it
        // is answered.
        client.write(bytes + request(withLength(formHead) + "\r\nConnection: close", workshopsForm()));
        return client.readUntilClosed(patience);
    }
};

// Framing that a proxy in front could read otherwise is refused, and the request behind it is never answered: it
// could have been smuggled past the proxy inside the first one's body.
TEST_F(HttpFraming, RefusesFramingThatRfc9112RefusesAndClosesTheConnection) {
    const std::string form = workshopsForm();
    // Refused are: a Transfer-Encoding other than a lone chunked (in either field order or spread
    // over two fields); chunked together with Content-Length; chunked on HTTP/1.0; and HTTP/1.1
    // with no Host or with two.
    const Framing refused[] = {
        {"identity", std::string(formHead) + "\r\nTransfer-Encoding: identity", form},
        {"gzip", std::string(formHead) + "\r\nTransfer-Encoding: gzip", form},
        {"xchunked", std::string(formHead) + "\r\nTransfer-Encoding: xchunked", chunked(form)},
        {"chunked, identity", std::string(formHead) + "\r\nTransfer-Encoding: chunked, identity", chunked(form)},
        {"chunked, gzip", std::string(formHead) + "\r\nTransfer-Encoding: chunked, gzip", chunked(form)},
        {"gzip, chunked", std::string(formHead) + "\r\nTransfer-Encoding: gzip, chunked", chunked(form)},
        {"chunked in two fields", std::string(formHead) + "\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked",
         chunked(form)},
        {"xchunked with a length", withLength(std::string(formHead) + "\r\nTransfer-Encoding: xchunked"), form},
        {"chunked with a length", withLength(std::string(formHead) + "\r\nTransfer-Encoding: chunked"), chunked(form)},
        {"a length before chunked", std::string(formHead) + "\r\nContent-Length: 5\r\nTransfer-Encoding: chunked",
         chunked(form)},
        {"chunked on HTTP/1.0",
         "POST /api/index HTTP/1.0\r\nHost: localhost\r\nConnection: keep-alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked",
         chunked(form)},
        {"no Host on HTTP/1.1",
         withLength("POST /api/index HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded"), form},
        {"two Hosts", withLength(std::string(formHead) + "\r\nHost: other"), form},
    };
    for (const Framing& framing : refused) {
        SCOPED_TRACE(framing.what);
        const std::string received = exchange(request(framing.head, framing.body));

        // Bytes 8 to 12 of a status line such as "HTTP/1.1 400 Bad Request" are " 400 ", so only
        // the status code of the first answer is compared.
        EXPECT_EQ(received.substr(8, 5), " 400 ") << received;
        EXPECT_THAT(received, HasSubstr(R"({"error":"Неверный запрос HTTP."})"));
        // Exactly one answer means the server stopped reading after refusing, so the pipelined
        // request was never served.
        EXPECT_EQ(answersIn(received), 1u) << "the request behind it was answered";
    }
}

TEST_F(HttpFraming, ServesTheFramingsThatAreSound) {
    const std::string form = workshopsForm();
    // The chunked coding is matched without regard to case. HTTP/1.0 needs no Host, and its
    // keep-alive keeps the connection open for the pipelined request.
    const Framing served[] = {
        {"a length", withLength(formHead), form},
        {"chunked", std::string(formHead) + "\r\nTransfer-Encoding: chunked", chunked(form)},
        {"Chunked in capitals", std::string(formHead) + "\r\nTransfer-Encoding: Chunked", chunked(form)},
        {"HTTP/1.0 without Host",
         withLength("POST /api/index HTTP/1.0\r\nConnection: keep-alive\r\n"
                    "Content-Type: application/x-www-form-urlencoded"),
         form},
    };
    for (const Framing& framing : served) {
        SCOPED_TRACE(framing.what);
        const std::string received = exchange(request(framing.head, framing.body));

        EXPECT_EQ(received.substr(8, 5), " 200 ") << received;
        // Two answers show that the body was consumed to its exact end, so the second request was
        // found where it starts.
        EXPECT_EQ(answersIn(received), 2u) << received;
    }
}

TEST_F(HttpFraming, HeadGetsTheHeaderOfItsAnswerWithoutABody) {
    RawClient client(server.port());
    client.handshake();
    client.write("HEAD /api/index HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    const std::string received = client.readUntilClosed(patience);

    // The server answers HEAD on this path with 404.
    EXPECT_THAT(received, StartsWith("HTTP/1.1 404 "));
    EXPECT_THAT(received, HasSubstr("Content-Length: "));
    // The answer ends at the blank line after its headers: a Content-Length is given but no body
    // bytes follow.
    EXPECT_TRUE(received.ends_with("\r\n\r\n")) << received;
}

// For example, nested(2) is "[[]]": `levels` arrays, one inside another.
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Copying, comparing and writing a document recurse: a command nested deep enough ended the server on a full
// stack. Depth is measured before anything is parsed; brackets inside strings are text.
TEST_F(HttpFraming, ACommandNestedDeeperThanAnyIsRefusedAndTheServerGoesOn) {
    struct Case {
        const char* what;
        std::string member;
        bool served;
    };
    // The command object is one level, so a member of n brackets makes n+1 levels in all. The
    // "objects" case is not even valid JSON, yet it must draw the depth error, which shows depth
    // is measured before parsing.
    const Case cases[] = {
        {"63 levels in a member, 64 with the command", nested(63), true},
        {"65 levels", nested(64), false},
        {"150,000 levels, within the body limit", nested(150'000), false},
        {"brackets in a string", '"' + std::string(100'000, '[') + '"', true},
        {"objects", std::string(40'000, '{').append("\"a\":1").append(40'000, '}'), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string data = R"({"command":"all_workshop","deep":)" + test.member + "}";
        const RawAnswer answer = server.post("data=" + formEncoded(data) + "&key=" + accessKey);

        // A refusal for depth still comes back with HTTP status 200; the outcome is in the JSON
        // body.
        EXPECT_EQ(answer.status, 200);
        if (test.served)
            EXPECT_TRUE(answer.json.contains("success")) << answer.body.substr(0, 200);
        else
            EXPECT_EQ(answer.json, json({{"error", "Команда вложена слишком глубоко: допускается не более 64 уровней "
                                                   "массивов и объектов."}}));
    }
    // A plain command after the deep ones proves the server is still running.
    EXPECT_TRUE(server.send({{"command", "all_workshop"}}).contains("success"));
}

// Beyond the body limit only in process: a million levels, and a crew list nested inside its string member.
TEST_F(HttpFraming, AMillionLevelsAreRefusedBeforeTheyAreParsed) {
    // Two million bytes, more than the HTTP body limit allows, so the Protocol is called directly
    // rather than through a connection.
    const std::string deep = nested(1'000'000);
    // Built over the harness's own database, formats and key, so it answers as the running server
    // would.
    const protocol::Protocol protocol(server.database(), ServerFormats("dd.MM.yyyy", "HH:mm:ss"), accessKey);

    const protocol::Answer command =
        protocol.answer(R"({"command":"all_workshop","deep":)" + deep + "}", std::string(accessKey));
    json crewCommand =
        ServerHarness::saveServiceCommand(server.addMachine(server.addWorkshop()), {}, "10.03.2024", std::nullopt);
    // The crew field is itself a string of JSON, so the deep nesting reaches a second, inner
    // parse.
    crewCommand["ids_repairman_service"] = R"({"ids_repairman":)" + deep + "}";
    const protocol::Answer crew = protocol.answer(crewCommand.dump(), std::string(accessKey));

    EXPECT_EQ(command.outcome, protocol::Outcome::Refused);
    EXPECT_EQ(crew.outcome, protocol::Outcome::Refused);
    // The crew field's own error is expected here, not the depth error given for the whole
    // command.
    EXPECT_EQ(json(crew.body), json({{"error", "Поле «ids_repairman_service» должно содержать список ремонтников."}}));
}

} // namespace
} // namespace journal::testing
