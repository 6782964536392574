/*
 * Checks the printing additions to the journal. It covers where the print menu items sit and what
 * they read, how a repair-card PDF is saved over an existing file, and how a card is assembled for
 * the current row. A card takes one record request and two directory requests. Tests script server
 * replies with answerNextRequest in the order the code asks for them, then compare the commands
 * sent since a count taken before the action. MessageBoxCloser and PreviewCloser answer the modal
 * windows that would otherwise block the test, and keep what those windows showed.
 */
#include "EarlierFile.h"
#include "JournalFixture.h"
#include "PaperOutput.h"
#include "QStringPrinter.h"
#include "RepairCard.h"
#include "RepairCardRequest.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using PrintingTest = JournalFixture;
using journal::testing::MessageBoxCloser;

// For an entry that opens a submenu, the submenu's object name is taken instead of the action's.
// Nested menus can then be compared by name, in menu order.
QStringList actionNames(const QWidget* menu) {
    QStringList names;
    for (const QAction* action : menu->actions())
        names << (action->menu() != nullptr ? action->menu()->objectName() : action->objectName());
    return names;
}

TEST_F(PrintingTest, ThePrintItemsFollowTheExistingOnes) {
    // Comparing the whole lists fixes the order, so the new items must come after ReliabilityItem
    // in one menu and after N14 and N15 in the other.
    EXPECT_EQ(actionNames(child<QMenu>(form1.get(), "ReportsMenu")),
              QStringList({"ReliabilityItem", "PeriodJournalItem", "RepairCardItem"}));
    EXPECT_EQ(actionNames(child<QMenu>(form1.get(), "PopupMenu1")), QStringList({"N14", "N15", "PrintCardPopupItem"}));
    const struct {
        const char* name;
        QString caption;
        QString shortcut;
    } items[] = {{"PeriodJournalItem", "Журнал за период…", ""},
                 {"RepairCardItem", "Карточка ремонта…", "Ctrl+P"},
                 {"PrintCardPopupItem", "Печать карточки ремонта", ""}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        const QAction* action = child<QAction>(form1.get(), item.name);
        EXPECT_EQ(action->text(), item.caption);
        // An empty string gives an empty QKeySequence, so the two items listed with "" must have
        // no shortcut at all.
        EXPECT_EQ(action->shortcut(), QKeySequence(item.shortcut));
    }
    // The application-wide context lets Ctrl+P act while another window of the program is active,
    // not only the journal.
    EXPECT_EQ(child<QAction>(form1.get(), "RepairCardItem")->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_EQ(child<QPushButton>(windowNamed("ReliabilityWindow"), "PrintButton")->text(), "Печать…");
    EXPECT_EQ(child<QPushButton>(windowNamed("ReliabilityWindow"), "SavePdfButton")->text(), "Сохранить в PDF…");
}

// Parameterised by the answer the closer gives to the replace question. Each instance starts with
// a file that already holds EarlierFile::kContent.
class SavingOverAFileTest : public ::testing::TestWithParam<QMessageBox::StandardButton> {
protected:
    QByteArray kept() const { return earlier.content(); }

    const journal::testing::EarlierFile earlier{"card.pdf"};
    // Both members read from earlier, which must stay declared above them because members are
    // initialised in declaration order.
    const QTemporaryDir& dir = earlier.folder();
    const QString path = earlier.path();
    const journal::RepairCardDocument card{journal::RepairCard{.number = "7",
                                                               .machine = "Станок",
                                                               .inventory = "",
                                                               .workshop = "Цех 1",
                                                               .description = "",
                                                               .crew = {},
                                                               .start = "",
                                                               .finish = "",
                                                               .hours = std::nullopt}};
};

TEST_P(SavingOverAFileTest, AsksFirstAndReplacesOnlyOnYes) {
    MessageBoxCloser closer;
    closer.setAnswer(GetParam());
    // A null parent is passed, so the question box has no owner window.
    const bool saved = journal::saveDocument(nullptr, card, path);
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].icon, QMessageBox::Question);
    EXPECT_TRUE(closer.shown()[0].text.contains("уже есть. Заменить его?"));
    EXPECT_EQ(saved, GetParam() == QMessageBox::Yes);
    // On Yes the file must now start with %PDF. On No, saved is false and the file must still be
    // exactly the earlier content.
    EXPECT_EQ(kept().startsWith("%PDF"), saved);
    if (!saved) {
        EXPECT_EQ(kept(), journal::testing::EarlierFile::kContent);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SavingOverAFileTest, ::testing::Values(QMessageBox::Yes, QMessageBox::No));

TEST_F(SavingOverAFileTest, AFileThatCannotBeWrittenIsAnErrorMessage) {
    MessageBoxCloser closer;
    // A path inside a folder that does not exist cannot be opened for writing. The save must
    // return false after one error box.
    EXPECT_FALSE(journal::saveDocument(nullptr, card, dir.filePath("no such folder/card.pdf")));
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
    EXPECT_TRUE(closer.shown()[0].text.startsWith("Не удалось записать файл"));
}

// Record 1 of kTwoRecords, as the server details it, and the directories that name its crew and machine.
const std::string kViewAnswer =
    R"({"success":true,"view":{"Machine":"Станок","Description":"Замена ремня и натяжного ролика",)"
    R"("Repairman":["Иванов Иван Петрович"],"DateStart":"01.02.2026","TimeStart":"08:00:00","DateFinish":null}})";
// One repairman whose name parts spell the view's Repairman entry; only this answer carries his
// profession.
const std::string kRepairmenAnswer =
    R"({"success":true,"data":[{"Id":"3","Surname":"Иванов","Name":"Иван","Patronymic":"Петрович",)"
    R"("Profession":"слесарь","AtCreate":"","AtUpdate":""}]})";
// The machine titled as in the view; only this answer carries its inventory number.
const std::string kMachinesAnswer =
    R"({"success":true,"data":{"machine":[{"Id":"5","Title":"Станок","Description":"","Inventory":"ИН-5",)"
    R"("TitleWorkshop":"Цех 1","AtCreate":"","AtUpdate":""}],"workshop":[]}})";

// The replies are queued in the order askRepairCard sends its requests: view_service with row 0's
// id "1", then all_repairman, then all_machine. The inventory and the profession appear only in
// the directory answers, so a card that holds them must have combined all three replies.
TEST_F(PrintingTest, TheCardOfTheCurrentRowAsksTheRecordAndTheDirectories) {
    showJournal(kTwoRecords);
    const std::size_t before = commandsSince(0).size();
    answerNextRequest(kViewAnswer);
    answerNextRequest(kRepairmenAnswer);
    answerNextRequest(kMachinesAnswer);
    const std::optional<journal::RepairCard> card = journal::askRepairCard(form1->journalRecords(), 0);
    EXPECT_EQ(commandsSince(before),
              (std::vector<std::string>{R"({"command":"view_service","id_service":"1"})",
                                        R"({"command":"all_repairman"})", R"({"command":"all_machine"})"}));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->number, "1");
    EXPECT_EQ(card->inventory, "ИН-5");
    EXPECT_EQ(card->description, "Замена ремня и натяжного ролика");
    ASSERT_EQ(card->crew.size(), 1u);
    EXPECT_EQ(card->crew[0].profession, "слесарь");
}

// Closes the first preview shown and keeps its title.
class PreviewCloser final {
public:
    // Polls every 20 ms, because a preview runs its own modal loop and the test regains control
    // only after it closes. Each visible preview has its title recorded and is rejected. The timer
    // is a member, so polling stops when the closer is destroyed.
    PreviewCloser() {
        QObject::connect(&fPoll, &QTimer::timeout, [this] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<QPrintPreviewDialog*>(window); preview && preview->isVisible()) {
                    fTitles << preview->windowTitle();
                    preview->reject();
                }
        });
        fPoll.start(20);
    }
    const QStringList& titles() const { return fTitles; }

private:
    QTimer fPoll;
    QStringList fTitles;
};

TEST_F(PrintingTest, BothCardItemsPreviewTheCardOfTheCurrentRow) {
    showJournal(kTwoRecords);
    for (const char* item : {"RepairCardItem", "PrintCardPopupItem"}) {
        SCOPED_TRACE(item);
        answerNextRequest(kViewAnswer);
        answerNextRequest(kRepairmenAnswer);
        answerNextRequest(kMachinesAnswer);
        // A fresh closer for each item, so titles holds only that item's preview. The three
        // replies are queued again because the previous pass consumed them.
        const PreviewCloser closer;
        trigger(form1.get(), item);
        // The number in the title is the id of row 0, the current row.
        EXPECT_EQ(closer.titles(), QStringList{"Карточка ремонта № 1"});
    }
}

TEST_F(PrintingTest, NoCardWithoutARow) {
    MessageBoxCloser closer;
    // With no records, currentRow gives no valid row. askRepairCard must refuse before sending
    // anything and show kNoRowForCardMessage.
    showJournal(R"({"success":true,"data":[]})");
    const std::size_t before = commandsSince(0).size();
    EXPECT_FALSE(journal::askRepairCard(form1->journalRecords(), form1->journalRecords().currentRow()));
    EXPECT_TRUE(commandsSince(before).empty());
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].text, journal::kNoRowForCardMessage);
}

TEST_F(PrintingTest, NoCardAfterARefusal) {
    MessageBoxCloser closer;
    showJournal(kTwoRecords);
    const std::size_t before = commandsSince(0).size();
    answerNextRequest(R"({"error":"Запись журнала не найдена."})");
    EXPECT_FALSE(journal::askRepairCard(form1->journalRecords(), 0));
    // A refused view stops the card right away: its error text is shown as sent, and the two
    // directories are never asked.
    EXPECT_EQ(commandsSince(before).size(), 1u); // no lists after a refusal
    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].text, "Запись журнала не найдена.");
}

} // namespace
