/*
 * Tests the table models behind the reliability tabs. FiguresTableModel shows rows built by
 * machineRows, workshopRows or monthRows as texts, and FiguresSortModel sorts them by column. The
 * fixture parses the shared kReliabilityAnswer once and loads one model per tab. Helpers read a
 * column, a row or the header titles as string lists. The expectations fix comma decimals, a dash
 * for undefined values, right alignment, sorting by value, and a total row that stays last in
 * every order.
 */
#include "FiguresTableModel.h"

#include "AnswerValue.h"
#include "QStringPrinter.h"
#include "ReliabilityAnswer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using journal::FiguresSortModel;
using journal::FiguresTableModel;

// data() with no role reads the DisplayRole text.
QStringList columnTexts(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

QStringList rowTexts(const QAbstractItemModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.index(row, column).data().toString();
    return texts;
}

QStringList titles(const QAbstractItemModel& model) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return texts;
}

class FiguresTableModelTest : public ::testing::Test {
protected:
    FiguresTableModelTest() {
        // The rows are set in the constructor body, after every member is initialised, so figures
        // is already read when the rows are built from it.
        machines.setRows(journal::machineRows(figures));
        workshops.setRows(journal::workshopRows(figures));
        months.setRows(journal::monthRows(figures));
    }

    const journal::Reliability figures = journal::readReliability(journal::parseAnswer(kReliabilityAnswer));
    // The models have no parent and live as fixture members.
    FiguresTableModel machines{journal::machineColumnTitles(), nullptr};
    FiguresTableModel workshops{journal::workshopColumnTitles(), nullptr};
    FiguresTableModel months{journal::monthColumnTitles(), nullptr};
};

TEST_F(FiguresTableModelTest, EachTabHasItsTitles) {
    const QStringList figureTitles = {"Ремонтов",
                                      "Не закончено",
                                      "Простой, ч",
                                      "Среднее время ремонта (MTTR), ч",
                                      "Средняя наработка на отказ (MTBF), ч",
                                      "Коэффициент готовности, %"};
    EXPECT_EQ(titles(machines), QStringList({"Оборудование", "Инв. номер", "Цех"}) + figureTitles);
    EXPECT_EQ(titles(workshops), QStringList({"Цех", "Единиц оборудования"}) + figureTitles);
    EXPECT_EQ(titles(months), QStringList({"Месяц"}) + figureTitles);
}

TEST_F(FiguresTableModelTest, RowsShowHoursAndPercentsWithTwoRegionalDecimalsAndUndefinedAsADash) {
    // Three machines plus the total row.
    ASSERT_EQ(machines.rowCount(), 4);
    EXPECT_EQ(rowTexts(machines, 0),
              QStringList({"Станок 16К20", "ТС-1", "Цех №1", "3", "1", "100,00", "33,33", "454,67", "93,17"}));
    EXPECT_EQ(rowTexts(machines, 2),
              QStringList({"Фрезерный 6Р82", "Ф-2", "Цех №1", "0", "0", "0,00", "—", "—", "100,00"}));
    // The total row leaves inventory and workshop blank.
    EXPECT_EQ(rowTexts(machines, 3), QStringList({"Итого", "", "", "5", "1", "112,50", "22,50", "855,90", "97,44"}));
    EXPECT_TRUE(machines.isTotal(3));
    EXPECT_EQ(rowTexts(workshops, 1), QStringList({"Цех №2", "0", "0", "0", "0,00", "—", "—", "—"}));
    EXPECT_FALSE(workshops.isTotal(1));
    EXPECT_EQ(columnTexts(months, 0), QStringList({"11.2026", "12.2026"}));
    // Column 5 is downtime. Masking with AlignRight ignores any vertical alignment flags.
    EXPECT_EQ(machines.index(0, 5).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

struct SortCase {
    int column;
    Qt::SortOrder order;
    QStringList names; // the machines' column, «Итого» last
};

TEST_F(FiguresTableModelTest, ATitleSortsNumbersAsNumbersUndefinedFirstAndTheTotalStaysLast) {
    // Downtimes 100, 12.5 and 0: as texts "0,00" < "100,00" < "12,50".
    const SortCase cases[] = {
        {5, Qt::AscendingOrder, {"Фрезерный 6Р82", "Пресс КД2126", "Станок 16К20", "Итого"}},
        {5, Qt::DescendingOrder, {"Станок 16К20", "Пресс КД2126", "Фрезерный 6Р82", "Итого"}},
        {6, Qt::AscendingOrder, {"Фрезерный 6Р82", "Пресс КД2126", "Станок 16К20", "Итого"}},
        {7, Qt::DescendingOrder, {"Пресс КД2126", "Станок 16К20", "Фрезерный 6Р82", "Итого"}},
        {0, Qt::AscendingOrder, {"Пресс КД2126", "Станок 16К20", "Фрезерный 6Р82", "Итого"}},
        {0, Qt::DescendingOrder, {"Фрезерный 6Р82", "Станок 16К20", "Пресс КД2126", "Итого"}},
    };
    // A fresh sort model is made for each case, so no earlier sort state carries over.
    for (const SortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.order == Qt::AscendingOrder ? " up" : " down"));
        FiguresSortModel sorted(&machines, nullptr);
        sorted.sort(c.column, c.order);
        EXPECT_EQ(columnTexts(sorted, 0), c.names);
    }
}

// Compared as text, "01.2027" would sort first. Sorted in time, it comes after both months of
// 2026.
TEST(FiguresMonthsTest, MonthsSortInTimeAcrossYears) {
    journal::Reliability figures;
    for (const char* month : {"12.2026", "01.2027", "11.2026"})
        figures.months.push_back({month, {}});
    FiguresTableModel months(journal::monthColumnTitles(), nullptr);
    months.setRows(journal::monthRows(figures));
    FiguresSortModel sorted(&months, nullptr);
    sorted.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(columnTexts(sorted, 0), QStringList({"11.2026", "12.2026", "01.2027"}));
}

} // namespace
