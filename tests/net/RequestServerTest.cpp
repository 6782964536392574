/*
 * Drives TRequestServer, which posts a JSON command to the endpoint and hands the JSON answer to a
 * callback, against a ScriptedServer that records each request and plays scripted replies in
 * order. The RequestChannel fixture runs one exchange with a MessageBoxCloser in place and
 * collects the boxes shown, the answers the callback saw and DataServer after Execute.
 * Parameterised suites cover how answers are handled and which failures must end the program.
 * Separate tests cover redirects, nested exchanges, Close, and the box TErrorMessageServer shows.
 */
#include "RequestServer.h"

#include "AnswerJson.h"
#include "AnswerReading.h"
#include "ChannelSettingsForTesting.h"
#include "ErrorMessageServer.h"
#include "MessageBoxCloser.h"
#include "QStringPrinter.h"
#include "ScriptedServer.h"

#include <QApplication>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

using journal::testing::asJson;
using journal::testing::compressed;
using journal::testing::MessageBoxCloser;
using journal::testing::Reply;
using journal::testing::ScriptedServer;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The stderr line, of the form "message box: caption: text", that every fatal case must leave;
// EXPECT_EXIT matches it as a regular expression.
const char* const kFatalMessage = "message box: Ошибка: Сервер не доступен, программа будет закрыта!";

// What one exchange left behind: the boxes it showed and the answers its callback saw.
struct ExchangeOutcome {
    std::vector<QString> boxTexts;
    std::vector<Json> callbackAnswers;
    Json dataServerAfter;
};

class RequestChannel : public testing::Test {
protected:
    // Each test of the fixture points the channel at this server before anything is sent.
    void SetUp() override { fServer.useAsEndpoint(); }

    // The closer is created before the channel so that every box shown during Execute is captured
    // and closed. The callback copies DataServer when it runs and dataServerAfter copies it once
    // Execute has returned, which lets a test tell whether the answer replaced the command.
    ExchangeOutcome run(const Json& command) {
        ExchangeOutcome outcome;
        MessageBoxCloser closer;
        TRequestServer channel;
        channel.setDataServer(command);
        channel.setOnMyEvent(
            [&](TRequestServer* sender) { outcome.callbackAnswers.push_back(asJson(sender->DataServer())); });
        channel.Execute();
        outcome.dataServerAfter = asJson(channel.DataServer());
        channel.Close();
        // Every box a normal exchange shows must be a critical box captioned "Ошибка"; only its
        // text goes into the outcome.
        for (const auto& box : closer.shown()) {
            EXPECT_EQ(box.caption, "Ошибка");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            outcome.boxTexts.push_back(box.text);
        }
        return outcome;
    }

    ScriptedServer fServer;
};

TEST_F(RequestChannel, PutsTheCommandOnTheWireByteForByte) {
    // The values carry a leading space, quotes, a slash, a backslash, a tab and a control
    // character, and one value is itself JSON text, so the expected body fixes both the JSON
    // escaping and the form encoding.
    const Json command{{"id_service", "0"},
                       {"command", "save_service"},
                       {"description_service", " Замена \"ремня\" 1/2\\3\tок\x01"},
                       {"ids_repairman_service", R"({"ids_repairman":["4","7"]})"},
                       {"start_date_service", ""}};
    run(command);

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/index");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(request.header("Accept-Encoding"), "UTF-8");
    EXPECT_EQ(request.body, "data=%7B%22id_service%22%3A%220%22%2C%22command%22%3A%22save_service%22%2C"
                            "%22description_service%22%3A%22+%D0%97%D0%B0%D0%BC%D0%B5%D0%BD%D0%B0+"
                            "%5C%22%D1%80%D0%B5%D0%BC%D0%BD%D1%8F%5C%22+1%5C%2F2%5C%5C3%5Ct%D0%BE%D0%BA%5Cu0001%22%2C"
                            "%22ids_repairman_service%22%3A%22%7B%5C%22ids_repairman%5C%22%3A%5B%5C%224%5C%22%2C"
                            "%5C%227%5C%22%5D%7D%22%2C%22start_date_service%22%3A%22%22%7D&key=QmWrTsXnPdKa");
}

struct AnswerCase {
    const char* name;
    Reply reply;
    std::vector<QString> boxTexts;
    // Whether the callback must run exactly once; when false it must not run at all.
    bool callbackCalled;
};

// Names the case in test names and failure messages.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerHandling : public RequestChannel, public testing::WithParamInterface<AnswerCase> {};

// When the callback runs, DataServer afterwards must equal what it saw, so the answer replaced the
// command; otherwise the command must be left as it was.
TEST_P(AnswerHandling, ShowsRefusalsAndHandsSuccessToTheCallback) {
    fServer.script(GetParam().reply);
    const Json command{{"command", "all_service"}};
    const ExchangeOutcome outcome = run(command);

    EXPECT_EQ(outcome.boxTexts, GetParam().boxTexts);
    if (GetParam().callbackCalled) {
        ASSERT_EQ(outcome.callbackAnswers.size(), 1u);
        EXPECT_TRUE(outcome.callbackAnswers[0].contains("success"));
        EXPECT_EQ(outcome.dataServerAfter, outcome.callbackAnswers[0]);
    } else {
        EXPECT_TRUE(outcome.callbackAnswers.empty());
        EXPECT_EQ(outcome.dataServerAfter, command);
    }
}

// The status defaults to 200 and the body is sent as given.
Reply jsonReply(std::string body, int status = 200) {
    Reply reply;
    reply.body = std::move(body);
    reply.status = status;
    return reply;
}

Reply gzipReply(const std::string& body) {
    Reply reply = jsonReply(compressed(body, 15 + 16));
    reply.contentEncoding = "gzip";
    return reply;
}

Reply withContentType(Reply reply, std::string contentType) {
    reply.contentType = std::move(contentType);
    return reply;
}

// An "error" member is shown before "success" is looked at, so one answer can do both. A
// non-string error shows as its JSON text (null, 404), an object as empty text. Member names are
// case-sensitive and the first of repeated names counts. A JSON body is read whatever the status.
// A byte order mark is skipped, invalid UTF-8 becomes U+FFFD, and the declared charset decodes the
// bytes, so 0xE9 in ISO-8859-1 reads as é.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerHandling,
    testing::Values(
        AnswerCase{"SuccessOnly", jsonReply(R"({"success":true,"data":[]})"), {}, true},
        AnswerCase{"SuccessValueNotRead", jsonReply(R"({"success":null})"), {}, true},
        AnswerCase{"ErrorOnly", jsonReply(R"({"error":"Запись занята"})"), {"Запись занята"}, false},
        AnswerCase{"ErrorThenSuccess", jsonReply(R"({"error":"Внимание","success":1})"), {"Внимание"}, true},
        AnswerCase{"Neither", jsonReply(R"({"data":[]})"), {}, false},
        AnswerCase{"ErrorNull", jsonReply(R"({"error":null})"), {"null"}, false},
        AnswerCase{"ErrorNumber", jsonReply(R"({"error":404})"), {"404"}, false},
        AnswerCase{"ErrorObject", jsonReply(R"({"error":{"code":1}})"), {""}, false},
        AnswerCase{"NamesCaseSensitive", jsonReply(R"({"Error":"x","Success":true})"), {}, false},
        AnswerCase{"FirstRepeatedErrorCounts", jsonReply(R"({"error":"first","error":"second"})"), {"first"}, false},
        AnswerCase{"TrailingLineFeed", jsonReply("{\"success\":true}\n"), {}, true},
        AnswerCase{"RefusalWithStatus500", jsonReply(R"({"error":"Сбой базы"})", 500), {"Сбой базы"}, false},
        AnswerCase{"GzipAnswerDecoded", gzipReply(R"({"success":true,"data":[{"Id":"1"}]})"), {}, true},
        AnswerCase{"ByteOrderMarkSkipped", jsonReply("\xEF\xBB\xBF{\"error\":\"x\"}"), {"x"}, false},
        AnswerCase{"InvalidUtf8ReadAsReplacementCharacters", jsonReply("{\"error\":\"a\xff\"}"), {"a\uFFFD"}, false},
        AnswerCase{"CharsetOfTheAnswer",
                   withContentType(jsonReply("{\"error\":\"caf\xe9\"}"), "application/json; charset=ISO-8859-1"),
                   {"café"},
                   false}));

// The redirect must be followed with the method and body unchanged, so the second request is again
// a POST carrying the same form.
TEST_F(RequestChannel, FollowsRedirectsAsPosts) {
    Reply redirect;
    redirect.redirectTo = "/api/moved";
    fServer.script(redirect);
    fServer.script(jsonReply(R"({"success":true})"));
    const ExchangeOutcome outcome = run(Json{{"command", "all_service"}});

    EXPECT_EQ(outcome.callbackAnswers.size(), 1u);
    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/api/moved");
    EXPECT_EQ(requests[1].body, requests[0].body);
}

// A callback may start the next exchange before it returns; each channel keeps its own answer.
TEST_F(RequestChannel, NestedExchangesKeepTheirOwnAnswers) {
    // Replies are played in order, so the outer request, sent first, gets "outer" and the inner
    // one gets "inner".
    fServer.script(jsonReply(R"({"success":true,"outer":1})"));
    fServer.script(jsonReply(R"({"success":true,"inner":2})"));
    std::optional<Json> innerAnswer;
    std::optional<Json> outerAnswerAfterInner;

    TRequestServer outer;
    outer.setDataServer(Json{{"command", "edit_service"}});
    // The callback runs a whole second exchange before it returns; the outer sender's DataServer
    // must still hold the outer answer afterwards.
    outer.setOnMyEvent([&](TRequestServer* sender) {
        TRequestServer inner;
        inner.setDataServer(Json{{"command", "all_service"}});
        inner.setOnMyEvent([&](TRequestServer* innerSender) { innerAnswer = asJson(innerSender->DataServer()); });
        inner.Execute();
        inner.Close();
        outerAnswerAfterInner = asJson(sender->DataServer());
    });
    outer.Execute();
    outer.Close();

    ASSERT_TRUE(innerAnswer && outerAnswerAfterInner);
    EXPECT_TRUE(innerAnswer->contains("inner"));
    EXPECT_TRUE(outerAnswerAfterInner->contains("outer"));
    EXPECT_EQ(fServer.requests().size(), 2u);
}

// Close only lets go of what Execute made: before an exchange it sends nothing and keeps the command, and a
// channel closed twice still runs its exchange and keeps the answer it got.
TEST_F(RequestChannel, CloseBeforeAndTwiceAfterAnExchangeLosesNothing) {
    fServer.script(jsonReply(R"({"success":true,"data":[]})"));
    const Json command{{"command", "all_service"}};
    TRequestServer channel;
    channel.setDataServer(command);
    int answers = 0;
    channel.setOnMyEvent([&](TRequestServer*) { ++answers; });
    channel.Close();
    channel.Close();
    EXPECT_TRUE(fServer.requests().empty());
    EXPECT_EQ(asJson(channel.DataServer()), command);

    channel.Execute();
    channel.Close();
    channel.Close();
    EXPECT_EQ(answers, 1);
    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command(), R"({"command":"all_service"})");
    EXPECT_EQ(asJson(channel.DataServer()), Json::parse(R"({"success":true,"data":[]})"));
}

// Every failure of an exchange shows the fixed message and ends the program with exit code 0.
struct FatalCase {
    const char* name;
    std::optional<Reply> reply; // the answer to every request; none: nothing listens at the endpoint
    std::chrono::milliseconds timeLimit = 60000ms;
    bool callbackThrows = false;
    bool noCurlHandle = false; // libcurl cannot even start the exchange
};

// Names the case in test names and failure messages.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class FatalExchange : public RequestChannel, public testing::WithParamInterface<FatalCase> {};

// EXPECT_EXIT runs the block in a child process. The settings carry the case's time limit, a case
// without a reply points the channel at port 1 on the loopback address, and the callback may read
// a missing member to throw. If Execute returns, the child prints a note and exits with 1, which
// fails the match; only exit code 0 with the fixed message passes.
TEST_P(FatalExchange, EndsTheProgramAfterTheFixedMessage) {
    const FatalCase& failure = GetParam();
    EXPECT_EXIT(
        {
            auto settings = fServer.settings(failure.timeLimit);
            if (failure.reply) {
                fServer.setDefaultReply(*failure.reply);
            } else {
                settings.url = "https://127.0.0.1:1/api/index";
            }
            journal::testing::setChannelSettings(settings);
            journal::testing::setCurlHandlesFail(failure.noCurlHandle);
            MessageBoxCloser closer;
            TRequestServer channel;
            channel.setDataServer(Json{{"command", "all_service"}});
            channel.setOnMyEvent([&](TRequestServer* sender) {
                if (failure.callbackThrows) {
                    journal::objectAt(sender->DataServer(), "data.machine"); // a member the window needs is missing
                }
            });
            channel.Execute();
            std::fprintf(stderr, "Execute returned\n");
            std::exit(1);
        },
        testing::ExitedWithCode(0), kFatalMessage);
}

Reply withContentEncoding(Reply reply, std::string coding) {
    reply.contentEncoding = std::move(coding);
    return reply;
}

// Sends the client back to the path it just posted to, so the chain never ends.
Reply endlessRedirect() {
    Reply reply;
    reply.redirectTo = "/api/index";
    return reply;
}

// Answers only after 10 s, ten times the 1000 ms limit its case sets.
Reply stalledReply() {
    Reply reply = jsonReply(R"({"success":true})");
    reply.stall = 10s;
    return reply;
}

// Each case must end the program: a body that is not one JSON object (text after it, empty, array,
// string, number, HTML page), a coding that is false or unknown, no server, endless redirects, a
// stall past the time limit, a callback that throws, and no curl handle.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalExchange,
    testing::Values(FatalCase{"TextAfterTheObject", jsonReply(R"({"success":true} x)")},
                    FatalCase{"EmptyBody", jsonReply("")}, FatalCase{"Array", jsonReply(R"([{"success":true}])")},
                    FatalCase{"String", jsonReply(R"("success")")}, FatalCase{"Number", jsonReply("1")},
                    FatalCase{"HtmlErrorPage",
                              withContentType(jsonReply("<html><body>Internal Server Error</body></html>", 500),
                                              "text/html")},
                    FatalCase{"NotTheGzipItSaysItIs", withContentEncoding(jsonReply(R"({"success":true})"), "gzip")},
                    FatalCase{"UnknownContentCoding", withContentEncoding(jsonReply(R"({"success":true})"), "br")},
                    FatalCase{"NoServer", std::nullopt}, FatalCase{"EndlessRedirects", endlessRedirect()},
                    FatalCase{"ServerStallsPastTheTimeLimit", stalledReply(), 1000ms},
                    FatalCase{"CallbackFails", jsonReply(R"({"success":true,"data":[]})"), 60000ms, true},
                    FatalCase{"NoCurlHandle", jsonReply(R"({"success":true})"), 60000ms, false, true}));

// The box blocks its caller only: the program's windows stay enabled and no window is modal.
TEST(ErrorMessageBox, WaitsForTheUserWithoutDisablingAnyWindow) {
    // Shown so that its enabled state and the absence of a modal widget can be checked while the
    // box is open.
    QWidget journalWindow;
    journalWindow.show();
    MessageBoxCloser closer;
    bool checkedWhileOpen = false;
    // Runs while the box is up; checkedWhileOpen proves it ran before View returned.
    closer.setWhileOpen([&](QMessageBox& box) {
        EXPECT_EQ(box.windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(journalWindow.isEnabled());
        EXPECT_NE(box.parentWidget(), &journalWindow);
        checkedWhileOpen = true;
    });
    TErrorMessageServer::View("Поле не заполнено", false);

    EXPECT_TRUE(checkedWhileOpen);
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
    EXPECT_EQ(closer.shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(closer.shown()[0].text, "Поле не заполнено");
}

TEST(ErrorMessageBox, ShowsTheTextAsSentOverTheActiveWindow) {
    QWidget journalWindow;
    journalWindow.setGeometry(400, 300, 600, 400);
    journalWindow.show();
    journalWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&journalWindow));
    MessageBoxCloser closer;
    closer.setWhileOpen([&](QMessageBox& box) {
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // The box's centre must lie within 2 pixels, by Manhattan distance, of the active window's
        // centre.
        const QPoint offset = box.frameGeometry().center() - journalWindow.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2);
    });
    TErrorMessageServer::View("<b>Цех</b> занят", false);
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].text, "<b>Цех</b> занят");
}

// With the second argument true, View must end the process with code 0; exit(1) is reached only if
// View returns, and then the check fails.
TEST(ErrorMessageBox, WithCloseProgEndsTheProgramWithExitCodeZero) {
    EXPECT_EXIT(
        {
            MessageBoxCloser closer;
            TErrorMessageServer::View("Прощайте", true);
            std::exit(1);
        },
        testing::ExitedWithCode(0), "message box: Ошибка: Прощайте");
}

} // namespace
