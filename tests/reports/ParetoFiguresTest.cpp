/*
 * Tests paretoBars, which turns machine downtimes into the bars of a Pareto chart. Bars run
 * longest first, each with its running share of the total downtime, and everything past the top N
 * machines is merged into one «Прочие» bar. machine() builds a MachineFigures with only id, name,
 * workshop and downtime set. Table-driven cases cover order, cutoff, ties, zero downtime and a
 * last percent of exactly 100. A second test checks the default cutoff and how labels are formed.
 */
#include "ParetoFigures.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using journal::MachineFigures;
using journal::ParetoBar;

MachineFigures machine(const char* id, const char* name, double downtime) {
    MachineFigures figures{id, name, QString(), QStringLiteral("Цех"), {}};
    figures.figures.downtime = downtime;
    return figures;
}

struct ParetoCase {
    const char* what;
    std::vector<MachineFigures> machines;
    int top;
    // Each expected bar is written as label, machine id, downtime and cumulative percent.
    std::vector<ParetoBar> bars;
};

TEST(ParetoFiguresTest, BarsLongestFirstWithTheCumulativePercentOfTheWhole) {
    // Example from the second case: 40 of 100 hours gives 40 %, and 40 + 30 gives 70 %. The
    // remaining 20 + 10 hours make «Прочие» at 30 hours and 100 %.
    const ParetoCase cases[] = {
        {"hand computed: 50 + 30 + 20 of 100 hours",
         {machine("1", "Б", 30), machine("2", "А", 50), machine("3", "В", 20)},
         20,
         {{"А", "2", 50, 50}, {"Б", "1", 30, 80}, {"В", "3", 20, 100}}},
        {"the rest beyond the top summed as «Прочие»",
         {machine("1", "А", 40), machine("2", "Б", 30), machine("3", "В", 20), machine("4", "Г", 10)},
         2,
         {{"А", "1", 40, 40}, {"Б", "2", 30, 70}, {"Прочие", "", 30, 100}}},
        {"exactly the top: no «Прочие»",
         {machine("1", "А", 3), machine("2", "Б", 1)},
         2,
         {{"А", "1", 3, 75}, {"Б", "2", 1, 100}}},
        {"ties keep the answer's order, machines that never stood are left out",
         {machine("1", "Я", 0), machine("2", "Б", 5), machine("3", "А", 5), machine("4", "В", 0)},
         20,
         {{"Б", "2", 5, 50}, {"А", "3", 5, 100}}},
        {"no downtime at all: no bars", {machine("1", "А", 0)}, 20, {}},
        {"thirds close at exactly 100",
         {machine("1", "А", 1), machine("2", "Б", 1), machine("3", "В", 1)},
         20,
         {{"А", "1", 1, 100.0 / 3}, {"Б", "2", 1, 200.0 / 3}, {"В", "3", 1, 100}}},
    };
    for (const ParetoCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ParetoBar> bars = journal::paretoBars(c.machines, c.top);
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i].label, c.bars[i].label);
            EXPECT_EQ(bars[i].machineId, c.bars[i].machineId);
            // EXPECT_DOUBLE_EQ allows a few units in the last place, so sums such as 100.0 / 3
            // compare equal.
            EXPECT_DOUBLE_EQ(bars[i].downtime, c.bars[i].downtime);
            EXPECT_DOUBLE_EQ(bars[i].cumulativePercent, c.bars[i].cumulativePercent);
        }
    }
}

TEST(ParetoFiguresTest, TwentyMachinesByDefaultAndTheInventoryNumberTellsNamesakesApart) {
    std::vector<MachineFigures> machines;
    // 25 machines share one id and name, with downtimes 100 down to 76. Only the first is given an
    // inventory number.
    for (int i = 0; i < 25; ++i)
        machines.push_back(machine("1", "Станок", 100 - i));
    machines[0].inventory = QStringLiteral("ТС-1");
    const std::vector<ParetoBar> bars = journal::paretoBars(machines);
    // By default the top 20 bars are kept, plus «Прочие» for machines 21 to 25, whose downtimes
    // are 80 down to 76.
    ASSERT_EQ(bars.size(), 21U);
    // When an inventory number is present, it is prefixed to the name.
    EXPECT_EQ(bars[0].label, "ТС-1 Станок");
    EXPECT_EQ(bars[1].label, "Станок");
    EXPECT_EQ(bars[20].label, "Прочие");
    EXPECT_DOUBLE_EQ(bars[20].downtime, 80 + 79 + 78 + 77 + 76);
}

} // namespace
