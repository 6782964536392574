/*
 * Sets up each test's program: the scripted server becomes the channel endpoint before the windows
 * are created, so every request they send reaches it. Helpers queue answers, read back the
 * commands sent, find windows by name, and run an action in a death test that must end the program
 * with the fixed failure message.
 */
#include "ProgramFixture.h"

#include "MessageBoxCloser.h"
#include "ProgramWindows.h"

#include <cstdlib>

namespace journal::testing {

ProgramFixture::ProgramFixture() {
    // Set first, so the windows are created with the test server as their endpoint.
    server.useAsEndpoint();
    form1 = createProgramWindows();
}

void ProgramFixture::answerNextRequest(const std::string& answer) {
    Reply reply;
    reply.body = answer;
    server.script(reply);
}

std::vector<std::string> ProgramFixture::commandsSince(std::size_t first) const {
    std::vector<std::string> commands;
    const auto requests = server.requests();
    // A test can note requests().size() before an action and pass it here to see only what that
    // action sent; a first past the end gives an empty list.
    for (std::size_t i = first; i < requests.size(); ++i)
        commands.push_back(requests[i].command());
    return commands;
}

QWidget* ProgramFixture::windowNamed(const char* name) const {
    return form1->objectName() == QLatin1String(name) ? form1.get() : child(form1.get(), name);
}

void ProgramFixture::expectFixedMessageAndEnd(const std::function<void()>& action) {
    // The block runs in a child process. The child must exit with code 0, and its stderr must
    // match the given text; exit code 3 marks an action that returned.
    EXPECT_EXIT(
        {
            MessageBoxCloser closer;
            action();
            std::_Exit(3); // not reached when the program ended
        },
        ::testing::ExitedWithCode(0), "message box: Ошибка: Сервер не доступен, программа будет закрыта!");
}

} // namespace journal::testing
