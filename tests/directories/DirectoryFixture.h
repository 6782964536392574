#pragma once

#include "MessageBoxCloser.h"
#include "ProgramFixture.h"

#include <QString>
#include <string>
#include <vector>

// The program's windows talking to a scripted server, with the journal window shown; answers
// nobody scripted are left unanswered ("{}"), so what was sent is what a test checks.
class DirectoryFixture : public journal::testing::ProgramFixture {
protected:
    DirectoryFixture();

    // The command objects sent since the last call, as the JSON text of each body's data field.
    // Every body must end with the access key.
    std::vector<std::string> takeSent();

    // Clicks a journal window button that opens a directory, the directory answering `answer`.
    void openFromJournal(const char* button, const std::string& answer);

    // An input's content as the user sees it: a date in the workstation's short format, a combo
    // box's chosen entry (empty with none).
    static QString inputText(const QWidget* input);
    // Types into a one-line input or a memo ("\n" presses Return); a combo box gets its entry chosen
    // by the arrow key.
    static void type(QWidget* input, const QString& text);
    // Disabled, or a read-only memo.
    static bool locked(const QWidget* input);

private:
    std::size_t fTaken = 0;
};

inline const std::string kEmptyList = R"({"success":true,"data":[]})";
