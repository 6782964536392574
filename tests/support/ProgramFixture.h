#pragma once

#include "NamedControls.h"
#include "ScriptedServer.h"
#include "Unit1.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace journal::testing {

// The program's eleven windows talking to a scripted server on this machine; the journal window is not shown yet.
class ProgramFixture : public ::testing::Test, public NamedControls {
protected:
    ProgramFixture();

    void answerNextRequest(const std::string& answer);
    // The command texts of the requests from `first` on.
    std::vector<std::string> commandsSince(std::size_t first) const;

    template <typename T>
    T* window() const {
        return form1->findChild<T*>();
    }
    // The journal window itself or one of the windows it owns; the test fails when there is none of that name.
    QWidget* windowNamed(const char* name) const;

    // The action ends the program after the fixed message of a failed exchange, with exit code 0.
    static void expectFixedMessageAndEnd(const std::function<void()>& action);

    ScriptedServer server;
    std::unique_ptr<TForm1> form1;
};

} // namespace journal::testing
