/*
 * Checks how the journal carries out each kind of server answer, how the start-up listing and its
 * refusal behave, and which request each sort item sends. The parameterised dispatch test starts
 * from kStartState after the listing, sends each case's answers in turn through
 * sendCommandAnswered, applies the case's change to a copy of the start state, and compares that
 * with a JournalState snapshot read from the grid, the two kept lists and the editor and details
 * windows. A second parameterised test feeds success answers the journal cannot carry out and
 * expects the fixed message and the program's end. The sort test compares the form-encoded body of
 * the second request with the expected command.
 */
#include "ActivityIndicator.h"
#include "AnswerJson.h"
#include "JournalFixture.h"
#include "Unit11.h"
#include "Unit8.h"
#include "Unit9.h"

#include <QApplication>
#include <ostream>
#include <vector>

using journal::testing::keptListText;
using journal::testing::MessageBoxCloser;

namespace {

// What the answer dispatch can change.
struct JournalState {
    // Row count of the grid after the answers.
    int rows = 0;
    // Text of row 0, column 0; empty when the grid has no rows.
    QString firstId;
    // Kept machine list as keptListText renders it: "none" while no list is kept, otherwise the
    // array's JSON text.
    std::string machines = "none";
    std::string repairmen = "none";
    // Whether TForm8 is visible, and its caption, which tells adding from editing.
    bool editorShown = false;
    QString editorCaption;
    bool detailsShown = false;

    // The defaulted == lets EXPECT_EQ compare whole snapshots, and PrintTo makes a failure print
    // every field, not raw bytes.
    bool operator==(const JournalState&) const = default;
    friend void PrintTo(const JournalState& s, std::ostream* out) {
        *out << "{rows " << s.rows << ", first id '" << s.firstId.toStdString() << "', machines " << s.machines
             << ", repairmen " << s.repairmen << ", editor " << s.editorShown << " '" << s.editorCaption.toStdString()
             << "', details " << s.detailsShown << "}";
    }
};

// The state after the start-up listing of kTwoRecords.
const JournalState kStartState{2, "1", "none", "none", false, "", false};

// name becomes the instantiated test's name, and effect is printed beside a failed comparison.
struct DispatchCase {
    const char* name;
    const char* effect;
    std::vector<std::string> answers;    // each answers one command, in turn
    void (*change)(JournalState& state); // what the answers change in the start state

    friend void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }
};

// Cases with two answers use the first to set a state the second must change or keep:
// ListNotAnObjectDropsBoth expects "none" again after lists were kept, and
// ErrorAloneChangesNothing keeps the "[]" lists and both rows although the error answer carries
// data:[].
const DispatchCase kDispatchCases[] = {
    {"ListKeptDataIgnored",
     "list and data: the lists are kept, the table is untouched",
     {R"({"success":true,"list":{"repairman":[{"Id":"5","Name":"Петров"}],"machine":[{"Id":"3","Title":"Пресс"}]},"data":[]})"},
     [](JournalState& s) {
         // The kept text must match the answer's arrays exactly, while rows stay 2 and firstId "1"
         // even though the same answer holds an empty data array.
         s.machines = R"([{"Id":"3","Title":"Пресс"}])";
         s.repairmen = R"([{"Id":"5","Name":"Петров"}])";
     }},
    {"ListWithoutMachines",
     "list without machine: the machines list is none, the repairmen list is taken",
     {R"({"success":true,"list":{"repairman":[]}})"},
     [](JournalState& s) { s.repairmen = "[]"; }},
    {"ListNotAnObjectDropsBoth",
     "list that is not an object replaces both lists with none",
     {R"({"success":true,"list":{"repairman":[],"machine":[]}})", R"({"success":true,"list":7})"},
     [](JournalState&) {}},
    {"UidOpensTheEditorNotTheDetails",
     "uid and view: the editor opens for editing, the details window does not",
     {R"({"success":true,"uid":)" + kRecordOneUid + R"(,"view":)" + kRecordOneView + "}"},
     [](JournalState& s) {
         // uid wins over view in one answer: the editor opens with the edit caption and
         // detailsShown stays false.
         s.editorShown = true;
         s.editorCaption = "Редактировать запись в журнале";
     }},
    {"ViewOpensTheDetails",
     "view opens the details window",
     {R"({"success":true,"view":)" + kRecordOneView + "}"},
     [](JournalState& s) { s.detailsShown = true; }},
    {"DataReplacesTheRows",
     "data replaces the rows rather than adding to them",
     {R"({"success":true,"data":[{"Id":"9"}]})"},
     [](JournalState& s) {
         // Two rows become one, Id 9, not three.
         s.rows = 1;
         s.firstId = "9";
     }},
    {"EmptyDataEmptiesTheGrid",
     "an empty data array empties the grid",
     {R"({"success":true,"data":[]})"},
     [](JournalState& s) {
         s.rows = 0;
         s.firstId.clear();
     }},
    {"ErrorWithSuccessStillDispatched",
     "an answer with error and success is dispatched after the message",
     {R"({"error":"Занято","success":true,"data":[]})"},
     [](JournalState& s) {
         // The error box is shown first, then the success part is carried out: data:[] empties the
         // grid.
         s.rows = 0;
         s.firstId.clear();
     }},
    {"ErrorAloneChangesNothing",
     "an error answer changes nothing",
     {R"({"success":true,"list":{"repairman":[],"machine":[]}})", R"({"error":"Нет связи с базой","data":[]})"},
     [](JournalState& s) { s.machines = s.repairmen = "[]"; }},
};

class JournalDispatchTest : public JournalFixture, public ::testing::WithParamInterface<DispatchCase> {
protected:
    // Reads the live windows into a JournalState; firstId stays empty when there are no rows,
    // which matches the cases that clear it.
    JournalState state() const {
        const auto* editor = window<TForm8>();
        const int rows = gridRows(form1.get());
        return {rows,
                rows > 0 ? gridText(form1.get(), 0, 0) : QString(),
                keptListText(form1->JsonMachine()),
                keptListText(form1->JsonRepairman()),
                editor->isVisible(),
                editor->windowTitle(),
                window<TForm11>()->isVisible()};
    }
};

TEST_P(JournalDispatchTest, AnswerHasItsEffect) {
    // The closer spans the whole test, so the boxes of error answers are taken by it.
    MessageBoxCloser closer;
    showJournal(kTwoRecords);
    for (const std::string& answer : GetParam().answers)
        sendCommandAnswered(answer);
    JournalState expected = kStartState;
    GetParam().change(expected);
    // The effect text names the rule that failed.
    EXPECT_EQ(state(), expected) << GetParam().effect;
}

// The generator uses each case's name as the test's name.
INSTANTIATE_TEST_SUITE_P(Answers, JournalDispatchTest, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A success answer that the journal cannot carry out is a failed exchange: fixed message, exit code 0.
class JournalFatalAnswerTest : public JournalFixture, public ::testing::WithParamInterface<const char*> {};

// The listing and the bad answer both run inside expectFixedMessageAndEnd, which checks the fixed
// message and the program's end.
TEST_P(JournalFatalAnswerTest, EndsTheProgramAfterTheFixedMessage) {
    expectFixedMessageAndEnd([this] {
        showJournal(kTwoRecords);
        sendCommandAnswered(GetParam());
    });
}

// success with nothing to carry out, uid as an array or a string, view as null, and a machine or
// repairman list that is not an array.
INSTANTIATE_TEST_SUITE_P(Answers, JournalFatalAnswerTest,
                         ::testing::Values(R"({"success":true})", R"({"success":true,"uid":[1]})",
                                           R"({"success":true,"uid":"1"})", R"({"success":true,"view":null})",
                                           R"({"success":true,"list":{"machine":{}}})",
                                           R"({"success":true,"list":{"repairman":"Иванов"}})"));

using JournalListingTest = JournalFixture;

TEST_F(JournalListingTest, StartUpListingAsksForTheJournalAndFillsTheGrid) {
    // The indicator runs from the window's creation, before any answer arrives.
    EXPECT_TRUE(indicator()->isAnimating()) << "runs from creation";
    showJournal(kTwoRecords);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The only request is the listing: data holds {"command":"all_service"} percent-encoded,
    // followed by the key.
    EXPECT_EQ(requests[0].body, "data=%7B%22command%22%3A%22all_service%22%7D&key=QmWrTsXnPdKa");
    ASSERT_EQ(gridRows(form1.get()), 2);
    EXPECT_EQ(gridText(form1.get(), 0, 1), "Станок");
    EXPECT_EQ(gridText(form1.get(), 0, 4), "Иванов");
    // TimeFinish "null" arrives as a string and is shown as that text.
    EXPECT_EQ(gridText(form1.get(), 0, 6), "null");
    EXPECT_FALSE(indicator()->isAnimating());
}

// A refused listing shows its error, leaves the grid empty and the indicator running; only a later
// success listing fills the grid and stops it.
TEST_F(JournalListingTest, RefusedListingKeepsIndicatorRunningAndGridEmptyUntilALaterListing) {
    MessageBoxCloser closer;
    showJournal(R"({"error":"База недоступна"})");

    ASSERT_EQ(closer.shown().size(), 1u);
    EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
    EXPECT_EQ(closer.shown()[0].text, "База недоступна");
    EXPECT_EQ(gridRows(form1.get()), 0);
    EXPECT_TRUE(indicator()->isAnimating());

    sendCommandAnswered(kTwoRecords);
    EXPECT_EQ(gridRows(form1.get()), 2);
    EXPECT_FALSE(indicator()->isAnimating());
}

// N12 opens the help window, so the check covers a second window as well.
TEST_F(JournalListingTest, ErrorBoxDisablesNoWindowWhileTheCallerWaits) {
    showJournal(kTwoRecords);
    trigger(form1.get(), "N12"); // the help window is open as well

    MessageBoxCloser closer;
    bool checkedWhileOpen = false;
    // While the box is open, no window is modal or disabled, and the grid still holds 2 rows:
    // carrying out the answer's data:[] must wait until the box closes.
    closer.setWhileOpen([&](QMessageBox&) {
        checkedWhileOpen = true;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(form1->isEnabled());
        EXPECT_TRUE(child<QWidget>(form1.get(), "DBGrid1")->isEnabled());
        EXPECT_TRUE(window<TForm9>()->isEnabled());
        EXPECT_EQ(gridRows(form1.get()), 2) << "the callback must wait until the box is closed";
    });
    sendCommandAnswered(R"({"error":"Занято","success":true,"data":[]})");

    EXPECT_TRUE(checkedWhileOpen);
    // After the box closes, the success part empties the grid.
    EXPECT_EQ(gridRows(form1.get()), 0);
}

// item is the sort action's name; field and path go into the sort_service command as they stand.
struct SortItemCase {
    const char* item;
    const char* field;
    const char* path;

    friend void PrintTo(const SortItemCase& c, std::ostream* out) { *out << c.item; }
};

class JournalSortTest : public JournalFixture, public ::testing::WithParamInterface<SortItemCase> {};

TEST_P(JournalSortTest, SortItemAsksForTheJournalInItsOrder) {
    showJournal(kTwoRecords);
    answerNextRequest(R"({"success":true,"data":[{"Id":"2"}]})");
    trigger(form1.get(), GetParam().item);

    const auto requests = server.requests();
    // Request 0 is the listing, request 1 the sort.
    ASSERT_EQ(requests.size(), 2u);
    // field and path are appended without percent-encoding, so their '.' and '_' must pass through
    // unchanged, while the JSON quotes, comma and colon appear as %22, %2C and %3A.
    EXPECT_EQ(requests[1].body, std::string("data=%7B%22command%22%3A%22sort_service%22%2C%22field%22%3A%22") +
                                    GetParam().field + "%22%2C%22path%22%3A%22" + GetParam().path +
                                    "%22%7D&key=QmWrTsXnPdKa");
    EXPECT_EQ(gridRows(form1.get()), 1);
}

// Each column has a descending and an ascending item, in that order.
INSTANTIATE_TEST_SUITE_P(
    Items, JournalSortTest,
    ::testing::Values(SortItemCase{"N17", "S.id", "desc"}, SortItemCase{"N18", "S.id", "asc"},
                      SortItemCase{"N20", "M.title", "desc"}, SortItemCase{"N21", "M.title", "asc"},
                      SortItemCase{"N23", "W.title", "desc"}, SortItemCase{"N24", "W.title", "asc"},
                      SortItemCase{"N26", "S.description", "desc"}, SortItemCase{"N27", "S.description", "asc"},
                      SortItemCase{"N29", "S.time_start", "desc"}, SortItemCase{"N30", "S.time_start", "asc"},
                      SortItemCase{"N32", "S.time_finish", "desc"}, SortItemCase{"N33", "S.time_finish", "asc"}),
    [](const auto& info) { return std::string(info.param.item); });

} // namespace
