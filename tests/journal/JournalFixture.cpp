/*
 * Helpers shared by the journal tests: each queues one answer, then performs the action whose
 * request it answers; indicator finds the ActivityIndicator1 child.
 */
#include "JournalFixture.h"

#include "ActivityIndicator.h"

void JournalFixture::showJournal(const std::string& answer) {
    answerNextRequest(answer);
    form1->show();
}

void JournalFixture::sendCommandAnswered(const std::string& answer) {
    answerNextRequest(answer);
    trigger(form1.get(), "N17");
}

journal::ActivityIndicator* JournalFixture::indicator() const {
    return child<journal::ActivityIndicator>(form1.get(), "ActivityIndicator1");
}
