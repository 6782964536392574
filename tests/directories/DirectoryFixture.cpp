/*
 * Scripts the fake server so that any request without a scripted answer gets an empty object, and
 * shows the journal window with an empty list. It then gives tests helpers to collect what was
 * sent and to read, fill and check inputs of several widget kinds. takeSent keeps a running count
 * in fTaken, so each call returns only the commands sent after the previous call. On the way it
 * checks that each new request body ends with the key field.
 */
#include "DirectoryFixture.h"

#include "KeyboardInput.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

const std::string kKeyField = "&key=QmWrTsXnPdKa";

} // namespace

DirectoryFixture::DirectoryFixture() {
    journal::testing::Reply unanswered;
    unanswered.body = "{}";
    server.setDefaultReply(unanswered);
    answerNextRequest(kEmptyList);
    form1->show();
    // Drains the journal's first load, so the first takeSent in a test sees only what the test
    // itself caused.
    takeSent();
}

std::vector<std::string> DirectoryFixture::takeSent() {
    const auto requests = server.requests();
    // Only requests from index fTaken onward are checked, so a body already reported is not
    // reported again.
    for (std::size_t i = fTaken; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].body.ends_with(kKeyField)) << requests[i].body;
    std::vector<std::string> commands = commandsSince(fTaken);
    // fTaken advances by the number of commands returned. For example, from 1 to 3 when two come
    // back, so the next call starts after them.
    fTaken += commands.size();
    return commands;
}

void DirectoryFixture::openFromJournal(const char* button, const std::string& answer) {
    answerNextRequest(answer);
    click(form1.get(), button);
}

QString DirectoryFixture::inputText(const QWidget* input) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(input))
        return edit->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(input))
        return memo->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(input))
        return combo->currentIndex() < 0 ? QString() : combo->currentText();
    if (const auto* date = qobject_cast<const QDateEdit*>(input))
        return date->date().toString(QStringLiteral("dd.MM.yyyy"));
    ADD_FAILURE() << "not an input: " << input->objectName().toStdString();
    return {};
}

void DirectoryFixture::type(QWidget* input, const QString& text) {
    if (auto* combo = qobject_cast<QComboBox*>(input)) {
        // At most count()+1 Down presses are made, which is enough to pass every entry once. With
        // 2 entries that is up to 3 presses. If the text is never reached, the loop stops and the
        // check below fails.
        for (int presses = 0; combo->currentText() != text && presses <= combo->count(); ++presses)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentText(), text);
        return;
    }
    // Every line after the first is preceded by a Return press, so "a\nb" types a, then Return,
    // then b.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(input, Qt::Key_Return);
        journal::testing::typeText(input, lines[i]);
    }
}

bool DirectoryFixture::locked(const QWidget* input) {
    const auto* memo = qobject_cast<const QPlainTextEdit*>(input);
    // A QPlainTextEdit counts as locked when read-only, even while enabled. Other kinds count only
    // when disabled.
    return !input->isEnabled() || (memo != nullptr && memo->isReadOnly());
}
