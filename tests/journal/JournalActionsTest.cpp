/*
 * Tests the journal window's record actions (delete, edit, add, details) and the activity
 * indicator against a scripted server, by clicking buttons or triggering menu items and checking
 * the message boxes, the commands sent and the grid. Each test queues the start-up listing's
 * answer through showJournal, then queues one answer with answerNextRequest for each request it
 * expects the action to send. A MessageBoxCloser, created before the action, holds in shown() the
 * boxes opened while it lives. Taking server.requests().size() just before the action lets
 * commandsSince and size comparisons see only that action's commands.
 */
#include "ActivityIndicator.h"
#include "JournalFixture.h"
#include "QStringPrinter.h"
#include "Unit11.h"
#include "Unit8.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using journal::testing::MessageBoxCloser;

// The journal as the server returns it after a deletion; the grid must then hold exactly this
// answer's single row, Id 2.
const std::string kOneRecordLeft = R"({"success":true,"data":[{"Id":"2"}]})";

using JournalActionsTest = JournalFixture;

// The button and the menu item must behave alike. Each pass first restores the two-record grid
// with sendCommandAnswered, because the previous pass's deletion left a single row; the current
// row is then record 1, so the question names №1.
TEST_F(JournalActionsTest, DeleteAsksAboutTheCurrentRecordAndShowsTheJournalThatComesBack) {
    showJournal(kTwoRecords);
    for (const char* trigger : {"BitBtn6", "N11"}) {
        SCOPED_TRACE(trigger);
        sendCommandAnswered(kTwoRecords);
        // Counting from here excludes the listing and the restoring command, so commandsSince
        // returns only what the delete sent.
        const std::size_t before = server.requests().size();
        answerNextRequest(kOneRecordLeft);
        MessageBoxCloser closer;
        clickOrTrigger(form1.get(), trigger);

        ASSERT_EQ(closer.shown().size(), 1u);
        EXPECT_EQ(closer.shown()[0].caption, "Информация");
        EXPECT_EQ(closer.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(closer.shown()[0].text, "Вы желаете удалить запись №1?");
        // The delete command carries the current row's Id as a JSON string: "1" for the first row
        // of kTwoRecords.
        EXPECT_EQ(commandsSince(before), (std::vector<std::string>{R"({"command":"delete_service","id":"1"})"}));
        EXPECT_EQ(gridRows(form1.get()), 1);
        EXPECT_EQ(gridText(form1.get(), 0, 0), "2");
    }
}

TEST_F(JournalActionsTest, DeleteQuestionNamesTheHighlightedRowAndIsModalWithOkAsDefault) {
    showJournal(R"({"success":true,"data":[{"Id":"1"},{"Id":"12"}]})");
    QTableView* table = grid(form1.get());
    // Row 1, column 2 is the second record's machine cell; the question still takes the row's Id,
    // so it must say №12 and not name the column's text.
    table->setCurrentIndex(table->model()->index(1, 2));
    MessageBoxCloser closer;
    // Cancel must send nothing and leave both rows in the grid; the checks made while the box is
    // open run before that answer.
    closer.setAnswer(QMessageBox::Cancel);
    closer.setWhileOpen([&](QMessageBox& box) {
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Ok));
        EXPECT_NE(box.button(QMessageBox::Cancel), nullptr);
    });
    const std::size_t before = server.requests().size();
    click(form1.get(), "BitBtn6");

    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].text, "Вы желаете удалить запись №12?");
    EXPECT_EQ(server.requests().size(), before) << "Cancel sends nothing";
    EXPECT_EQ(gridRows(form1.get()), 2);
}

// Both delete triggers share one message; details has its own. Each case gets its own closer and
// request count.
TEST_F(JournalActionsTest, ActionsOnAnEmptyJournalSayNoRowIsSelectedAndSendNothing) {
    const struct {
        const char* trigger;
        const char* message;
    } cases[] = {
        {"BitBtn6", "Не выбрана строка для удаления."},
        {"N11", "Не выбрана строка для удаления."},
        {"N14", "Не выбрана строка для просмотра."},
    };
    // An empty data array leaves no current row, which is what makes each of these actions refuse
    // before sending anything.
    showJournal(R"({"success":true,"data":[]})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        MessageBoxCloser closer;
        const std::size_t before = server.requests().size();
        clickOrTrigger(form1.get(), c.trigger);
        ASSERT_EQ(closer.shown().size(), 1u);
        EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
        EXPECT_EQ(closer.shown()[0].text, c.message);
        EXPECT_EQ(server.requests().size(), before);
    }
}

// Unlike delete and details, edit with no row still sends its two commands, with an empty
// id_service; the refusal of the second shows its error text and keeps the editor hidden.
TEST_F(JournalActionsTest, EditOnAnEmptyJournalStillAsksForTheListsAndTheRecord) {
    showJournal(R"({"success":true,"data":[]})");
    const std::size_t before = server.requests().size();
    // The two queued answers reply in turn: the lists to load_list_data, then the refusal to
    // uid_service.
    answerNextRequest(R"({"success":true,"list":{"machine":[],"repairman":[]}})");
    answerNextRequest(R"({"error":"Запись не найдена"})");
    MessageBoxCloser closer;
    trigger(form1.get(), "N10");

    EXPECT_EQ(commandsSince(before), (std::vector<std::string>{R"({"command":"load_list_data"})",
                                                               R"({"command":"uid_service","id_service":""})"}));
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].text, "Запись не найдена");
    EXPECT_FALSE(window<TForm8>()->isVisible());
}

TEST_F(JournalActionsTest, AddAsksForTheListsThenOpensTheEditorForANewRecord) {
    showJournal(kTwoRecords);
    const std::size_t before = server.requests().size();
    // A success list answer to load_list_data is enough to open TForm8; no record request follows
    // for a new record.
    answerNextRequest(R"({"success":true,"list":{"machine":[{"Id":"3","Title":"Пресс"}],"repairman":[]}})");
    trigger(form1.get(), "N9");

    EXPECT_EQ(commandsSince(before), (std::vector<std::string>{R"({"command":"load_list_data"})"}));
    EXPECT_TRUE(window<TForm8>()->isVisible());
    EXPECT_EQ(window<TForm8>()->windowTitle(), "Добавить запись в журнал");
}

TEST_F(JournalActionsTest, DetailsShowTheRecordOfTheCurrentRow) {
    showJournal(kTwoRecords);
    const std::size_t before = server.requests().size();
    // kRecordOneView wrapped in a success answer; Label7 must show its Machine value.
    answerNextRequest(R"({"success":true,"view":)" + kRecordOneView + "}");
    trigger(form1.get(), "N14");

    EXPECT_EQ(commandsSince(before), (std::vector<std::string>{R"({"command":"view_service","id_service":"1"})"}));
    auto* details = window<TForm11>();
    ASSERT_TRUE(details->isVisible());
    EXPECT_EQ(details->findChild<QLabel*>("Label7")->text(), "Станок");
}

// Only adding and editing start the indicator; a refusal leaves it as the action left it.
TEST_F(JournalActionsTest, OnlyAddAndEditStartTheActivityIndicator) {
    const struct {
        const char* trigger;
        bool runs;
    } cases[] = {{"BitBtn4", true}, {"BitBtn5", true}, {"BitBtn6", false}, {"N14", false}, {"N17", false}};
    showJournal(kTwoRecords);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        // A success listing stops the indicator, so the assertion below checks that every case
        // starts from an idle indicator.
        sendCommandAnswered(kTwoRecords);
        ASSERT_FALSE(indicator()->isAnimating());
        journal::testing::Reply refusal;
        refusal.body = R"({"error":"Сервер занят"})";
        // With the refusal as the default reply, each request the action sends is refused.
        server.setDefaultReply(refusal);
        {
            MessageBoxCloser closer;
            clickOrTrigger(form1.get(), c.trigger);
        }
        EXPECT_EQ(indicator()->isAnimating(), c.runs);
        // Hiding the editor and restoring a success default reply keep one case from leaking into
        // the next.
        window<TForm8>()->hide();
        journal::testing::Reply fine;
        fine.body = R"({"success":true})";
        server.setDefaultReply(fine);
    }
}

} // namespace
