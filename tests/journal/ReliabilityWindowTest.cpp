/*
 * Tests the reliability window, which is opened from the Reports menu of the main form and filled
 * from one server answer. Each test opens the window through openAnswered, which queues the reply
 * before the menu item fires, because opening the window sends the request at once. The fixture's
 * fake server records every command, so tests compare commandsSince(n) with commands built by
 * commandFor. The tests cover the resulting tables, the two charts, the linked records list and
 * the messages shown when a request is refused or fails.
 */
#include "ActivityIndicator.h"
#include "ChannelSettingsForTesting.h"
#include "JournalFixture.h"
#include "QStringPrinter.h"
#include "ReliabilityAnswer.h"
#include "ReliabilityRequest.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QValueAxis>
#include <vector>

namespace {

using journal::testing::MessageBoxCloser;
using journal::testing::Reply;

// Dates travel and display as day.month.year with leading zeros, for example 5 March 2026 becomes
// "05.03.2026".
QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Builds the exact JSON text the window must send, so the key order and the absence of spaces
// matter for the equality checks.
std::string commandFor(const QDate& from, const QDate& to) {
    return R"({"command":"reliability","from_date":")" + dateText(from).toStdString() + R"(","to_date":")" +
           dateText(to).toStdString() + R"("})";
}

// Reads the display text of one column, top row first, so the values are compared as the user sees
// them, with decimal commas and dashes.
QStringList columnTexts(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

class ReliabilityWindowTest : public JournalFixture {
protected:
    // Each helper looks its widget up again on every call, so a test can use it before and after
    // the window is rebuilt or refilled.
    QWidget* reliability() const { return windowNamed("ReliabilityWindow"); }
    QAbstractItemModel* table(const char* name) const { return child<QTableView>(reliability(), name)->model(); }
    QChart* chart(const char* name) const { return child<QChartView>(reliability(), name)->chart(); }

    // Opens the window from the main menu; its opening asks for the figures and `answer` replies.
    void openAnswered(const std::string& answer) {
        answerNextRequest(answer);
        trigger(form1.get(), "ReliabilityItem");
    }

    // Clicks the centre of the row's first cell through the viewport, so the view reacts exactly
    // as it would to a real mouse click.
    void clickMachineRow(int row) {
        QTableView* machines = child<QTableView>(reliability(), "MachinesTable");
        const QRect place = machines->visualRect(machines->model()->index(row, 0));
        QTest::mouseClick(machines->viewport(), Qt::LeftButton, {}, place.center());
    }

    // today is fixed once per test, so the expected dates cannot move if the clock crosses
    // midnight mid-test.
    const QDate today = QDate::currentDate();
    // Depends on today being declared first, since members are initialised in declaration order.
    const QDate firstOfMonth = QDate(today.year(), today.month(), 1);
};

TEST_F(ReliabilityWindowTest, ReportsMenuSitsBetweenEditingAndHelpWithTheReliabilityItem) {
    QStringList menus;
    for (const QAction* menu : child<QMenuBar>(form1.get(), "MainMenu1")->actions())
        menus << menu->text();
    // Checks the whole top-level order, not just that the Reports menu exists.
    EXPECT_EQ(menus, QStringList({"Меню", "Справочники", "Редактирование", "Отчёты", "Справка"}));
    // First; the printed documents' items follow it (PrintingTest).
    const QList<QAction*> items = child<QMenu>(form1.get(), "ReportsMenu")->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items[0]->objectName(), "ReliabilityItem");
    EXPECT_EQ(items[0]->text(), "Надёжность оборудования…");
    // The item must have no keyboard shortcut.
    EXPECT_TRUE(items[0]->shortcut().isEmpty());
}

TEST_F(ReliabilityWindowTest, OpeningAsksForTheCurrentMonthSoFarAndFillsTheTables) {
    openAnswered(kReliabilityAnswer);
    EXPECT_TRUE(reliability()->isVisible());
    EXPECT_EQ(reliability()->windowTitle(), "Надёжность оборудования");
    EXPECT_FALSE(reliability()->isModal());
    // Exactly one request is sent on opening, covering the first of the month up to today.
    EXPECT_EQ(commandsSince(0), std::vector<std::string>{commandFor(firstOfMonth, today)});
    // The indicator must stop once the answer has been handled.
    EXPECT_FALSE(child<journal::ActivityIndicator>(reliability(), "ActivityIndicator1")->isAnimating());

    EXPECT_EQ(columnTexts(*table("MachinesTable"), 0),
              QStringList({"Станок 16К20", "Пресс КД2126", "Фрезерный 6Р82", "Итого"}));
    // The last row is the total: 100 + 12.5 + 0 gives 112.50 in column 5.
    EXPECT_EQ(columnTexts(*table("MachinesTable"), 5), QStringList({"100,00", "12,50", "0,00", "112,50"}));
    // A machine whose figure cannot be computed shows a dash instead of a number.
    EXPECT_EQ(columnTexts(*table("MachinesTable"), 6), QStringList({"33,33", "6,25", "—", "22,50"}));
    EXPECT_EQ(columnTexts(*table("WorkshopsTable"), 1), QStringList({"3", "0"}));
    EXPECT_EQ(columnTexts(*table("MonthsTable"), 3), QStringList({"9,50", "103,00"}));
}

TEST_F(ReliabilityWindowTest, APeriodButtonOrThePickersAskForTheirPeriod) {
    openAnswered(kReliabilityAnswer);
    // Each button's period ends today and starts one day after the same date a month, a quarter or
    // a year back. For example, 15 March gives 16 February for the last month. Qt clamps dates, so
    // 31 March minus one month is 29 February in a leap year, and the start becomes 1 March.
    const struct {
        const char* button;
        QDate from;
    } cases[] = {
        {"LastMonthButton", today.addMonths(-1).addDays(1)},
        {"LastQuarterButton", today.addMonths(-3).addDays(1)},
        {"LastYearButton", today.addMonths(-12).addDays(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Counting requests before each click keeps one case's traffic out of the next case's
        // check.
        const std::size_t before = server.requests().size();
        answerNextRequest(kReliabilityAnswer);
        click(reliability(), c.button);
        EXPECT_EQ(commandsSince(before), std::vector<std::string>{commandFor(c.from, today)});
        // The button must also move the FromDate picker, so the shown period matches the one asked
        // for.
        EXPECT_EQ(child<QDateEdit>(reliability(), "FromDate")->date(), c.from);
        EXPECT_EQ(child<QDateEdit>(reliability(), "FromDate")->displayFormat(), "dd.MM.yyyy");
    }
    const std::size_t before = server.requests().size();
    // Setting the pickers alone must not send anything; the request is sent only when AskButton is
    // clicked.
    child<QDateEdit>(reliability(), "FromDate")->setDate(QDate(2026, 1, 1));
    child<QDateEdit>(reliability(), "ToDate")->setDate(QDate(2026, 3, 31));
    answerNextRequest(kReliabilityAnswer);
    click(reliability(), "AskButton");
    EXPECT_EQ(commandsSince(before), std::vector<std::string>{commandFor(QDate(2026, 1, 1), QDate(2026, 3, 31))});
}

TEST_F(ReliabilityWindowTest, TheParetoChartHoldsTheMachinesLongestFirstWithTheCumulativePercent) {
    openAnswered(kReliabilityAnswer);
    const QList<QAbstractSeries*> series = chart("ParetoChart")->series();
    // Three series in order: the downtime bars, the cumulative percent line and the constant level
    // line.
    ASSERT_EQ(series.size(), 3);
    const auto* bars = qobject_cast<QBarSeries*>(series[0]);
    ASSERT_NE(bars, nullptr);
    const QBarSet* downtime = bars->barSets().at(0);
    // The machine with zero downtime has no bar, so only two of the three machines are drawn.
    ASSERT_EQ(downtime->count(), 2) << "the machine that never stood has no bar";
    EXPECT_DOUBLE_EQ(downtime->at(0), 100.0);
    EXPECT_DOUBLE_EQ(downtime->at(1), 12.5);
    auto* machines = qobject_cast<QBarCategoryAxis*>(chart("ParetoChart")->axes(Qt::Horizontal).at(0));
    // Category labels put the machine's code before its title.
    EXPECT_EQ(machines->categories(), QStringList({"ТС-1 Станок 16К20", "П-4 Пресс КД2126"}));
    auto* cumulative = qobject_cast<QLineSeries*>(series[1]);
    ASSERT_EQ(cumulative->count(), 2);
    // The cumulative line divides each running sum by the 112.5 total. The first point is 100 /
    // 112.5 × 100 ≈ 88.9, and the last point is always 100.
    EXPECT_DOUBLE_EQ(cumulative->at(0).y(), 100.0 / 112.5 * 100);
    EXPECT_DOUBLE_EQ(cumulative->at(1).y(), 100.0);
    const auto* level = qobject_cast<QLineSeries*>(series[2]);
    EXPECT_DOUBLE_EQ(level->at(0).y(), 80.0);
    const QList<QAbstractAxis*> percent = chart("ParetoChart")->axes(Qt::Vertical, cumulative);
    ASSERT_EQ(percent.size(), 1);
    // The percent axis belongs to the cumulative line only and sits on the right, capped at 100.
    EXPECT_EQ(percent[0]->alignment(), Qt::AlignRight);
    EXPECT_DOUBLE_EQ(qobject_cast<QValueAxis*>(percent[0])->max(), 100.0);

    const auto* months = qobject_cast<QBarSeries*>(chart("MonthChart")->series().at(0));
    ASSERT_EQ(months->barSets().at(0)->count(), 2);
    // The second month's bar carries the same 103 that MonthsTable shows in its column 3.
    EXPECT_DOUBLE_EQ(months->barSets().at(0)->at(1), 103.0);
}

TEST_F(ReliabilityWindowTest, ARefusalIsShownInTheErrorBoxAndTheWindowKeepsItsFigures) {
    openAnswered(kReliabilityAnswer);
    MessageBoxCloser closer;
    // An answer with an "error" member is a refusal, and its text is shown to the user unchanged.
    answerNextRequest(R"({"error":"Период начинается в будущем."})");
    click(reliability(), "AskButton");
    ASSERT_EQ(closer.shown().size(), 1U);
    EXPECT_EQ(closer.shown()[0].caption, "Ошибка");
    EXPECT_EQ(closer.shown()[0].text, "Период начинается в будущем.");
    EXPECT_TRUE(reliability()->isVisible());
    // The four rows from the earlier answer stay, so a refused request clears nothing.
    EXPECT_EQ(table("MachinesTable")->rowCount(), 4);
    EXPECT_FALSE(child<journal::ActivityIndicator>(reliability(), "ActivityIndicator1")->isAnimating());
}

// A death of the process here would end the test program: TestMessageSink ends it with code 1.
TEST_F(ReliabilityWindowTest, AFailedExchangeIsAMessageNotTheEndOfTheProgram) {
    // Each case opens its own MessageBoxCloser inside the loop, so exactly one box per case is
    // counted.
    openAnswered(kReliabilityAnswer);
    const struct {
        const char* what;
        std::string body;
        QString message;
    } cases[] = {
        {"not JSON", "<html>502 Bad Gateway</html>", journal::kReliabilityUnavailableMessage},
        {"success without figures", R"({"success":true})", journal::kReliabilityUnreadableMessage},
        {"figures of another kind", R"({"success":true,"period":[]})", journal::kReliabilityUnreadableMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxCloser closer;
        answerNextRequest(c.body);
        click(reliability(), "AskButton");
        ASSERT_EQ(closer.shown().size(), 1U);
        EXPECT_EQ(closer.shown()[0].text, c.message);
        EXPECT_TRUE(reliability()->isVisible());
    }
    // No server at all.
    journal::ChannelSettings nowhere = server.settings(std::chrono::milliseconds(2000));
    nowhere.url = "https://127.0.0.1:1/api/index";
    journal::testing::setChannelSettings(nowhere);
    MessageBoxCloser closer;
    click(reliability(), "AskButton");
    ASSERT_EQ(closer.shown().size(), 1U);
    EXPECT_EQ(closer.shown()[0].text, journal::kReliabilityUnavailableMessage);
}

TEST_F(ReliabilityWindowTest, AReversedPeriodIsRefusedWithoutAsking) {
    openAnswered(kReliabilityAnswer);
    const std::size_t before = server.requests().size();
    // The start lies one day after the end.
    child<QDateEdit>(reliability(), "FromDate")->setDate(QDate(2026, 3, 2));
    child<QDateEdit>(reliability(), "ToDate")->setDate(QDate(2026, 3, 1));
    MessageBoxCloser closer;
    click(reliability(), "AskButton");
    ASSERT_EQ(closer.shown().size(), 1U);
    EXPECT_EQ(closer.shown()[0].text, journal::kPeriodReversedMessage);
    // The request count is unchanged, so the check happens before anything is sent.
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(ReliabilityWindowTest, AMachinesRowOrBarListsItsJournalRecordsOfThePeriod) {
    const QString monthStart = dateText(firstOfMonth);
    const QString before = dateText(firstOfMonth.addDays(-3));
    // Builds one journal record. The finish is inserted inside quotes, so record 1 carries the
    // text "null" as its finish.
    const auto record = [](const char* id, const char* machine, const QString& start, const QString& finish) {
        return QStringLiteral(R"({"Id":"%1","MachineTitle":"%2","WorkshopTitle":"Цех №1","Description":"Ремонт %1",)"
                              R"("Repairman":"Иванов","TimeStart":"%3","TimeFinish":"%4"})")
            .arg(id, machine, start, finish);
    };
    // Record 1 is open and inside the current month. Record 2 ends three days before the month
    // starts. Record 3 belongs to the press. For the lathe, only record 1 should therefore be
    // listed.
    const QString journalAnswer =
        R"({"success":true,"data":[)" + record("1", "Станок 16К20", monthStart + " 08:00:00", "null") + u',' +
        record("2", "Станок 16К20", before + " 08:00:00", before + " 09:00:00") + u',' +
        record("3", "Пресс КД2126", monthStart + " 00:00:00", monthStart + " 12:30:00") + "]}";
    // The journal must be loaded before the reliability window opens, because the records list is
    // drawn from the journal's records.
    showJournal(journalAnswer.toStdString());
    openAnswered(kReliabilityAnswer);
    const QAbstractItemModel* records = table("RecordsTable");

    clickMachineRow(0);
    EXPECT_EQ(columnTexts(*records, 0), QStringList({"1"}));
    EXPECT_EQ(columnTexts(*records, 3), QStringList({"Ремонт 1"}));
    // The label names the machine whose records are listed.
    EXPECT_TRUE(child<QLabel>(reliability(), "RecordsLabel")->text().contains("Станок 16К20"));

    // Sorted by title the press comes first: the row clicked is the row shown.
    child<QTableView>(reliability(), "MachinesTable")->sortByColumn(0, Qt::AscendingOrder);
    clickMachineRow(0);
    EXPECT_EQ(columnTexts(*records, 0), QStringList({"3"}));

    auto* bars = qobject_cast<QBarSeries*>(chart("ParetoChart")->series().at(0));
    // Emitting clicked on bar 0 acts like a click on the longest-downtime bar. That bar is the
    // lathe, as the Pareto test shows, so its record 1 returns.
    emit bars->barSets().at(0)->clicked(0);
    EXPECT_EQ(columnTexts(*records, 0), QStringList({"1"}));
}

} // namespace
