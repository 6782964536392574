/*
 * Checks the reliability sums against figures worked out by hand for 2025 wall-clock times. The
 * cases cover machineTally for one machine over a ReportPeriod's span, the hundredths figures a
 * Tally derives from its sums, and how reliabilityReport splits a plant into machines, workshops,
 * months and a total. They also cover the periods ReportPeriod refuses. Each period is given its
 * present moment, so unfinished stoppages and a partial today end at a fixed time.
 */
#include "reliability/Report.h"

#include <gmock/gmock.h>

namespace journal::reliability {
namespace {

const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
// Long after every period below, unless a case says otherwise.
const DateTime later{{2030, 1, 1}, {}};

// Seconds since the epoch for a 2025 time; seconds are always 0, so at(3, 10, 9, 1) is one minute
// past nine.
std::int64_t at(int month, int day, int hour, int minute = 0) {
    return secondsSinceEpoch({{2025, month, day}, {hour, minute, 0}});
}

Stoppage done(std::int64_t start, std::int64_t finish) {
    return {start, finish};
}

// An unfinished stoppage; the cases expect it to run to the span's end.
Stoppage open(std::int64_t start) {
    return {start, std::nullopt};
}

constexpr std::int64_t hour = 3600;

// One hand-worked case: one machine's stoppages, the first and last day inclusive, the present
// moment, and the expected repairs, unfinished repairs among them, and downtime in seconds.
struct Case {
    const char* what;
    std::vector<Stoppage> stoppages;
    Date from;
    Date to;
    // Caps the span: with now at 12:00, a stoppage open since 10:00 gives 2 h, and one opened at
    // 13:00 is not counted at all.
    DateTime now;
    // Overlapping or touching stoppages merge into one repair: 8–10 and 10–11 give 1 repair of 3
    // h, while a one-minute gap keeps 2 repairs of 2 h less 60 s.
    std::int64_t repairs;
    std::int64_t unfinished;
    // Only the part inside the span counts: 20:00 on 28 February to 04:00 on 1 March gives 4 h of
    // March, and a stoppage ending exactly as the span begins adds nothing.
    std::int64_t downtime;
};

// March 2025: 744 hours. Worked out by hand from the definitions.
const Case cases[] = {
    {"no stoppage", {}, {2025, 3, 1}, {2025, 3, 31}, later, 0, 0, 0},
    {"one inside", {done(at(3, 10, 8), at(3, 10, 12))}, {2025, 3, 1}, {2025, 3, 31}, later, 1, 0, 4 * hour},
    {"two crews on one breakdown, overlapping",
     {done(at(3, 10, 8), at(3, 10, 12)), done(at(3, 10, 10), at(3, 10, 14))},
     {2025, 3, 1},
     {2025, 3, 31},
     later,
     1,
     0,
     6 * hour},
    {"one within another",
     {done(at(3, 10, 8), at(3, 10, 18)), done(at(3, 10, 10), at(3, 10, 11))},
     {2025, 3, 1},
     {2025, 3, 31},
     later,
     1,
     0,
     10 * hour},
    {"touching",
     {done(at(3, 10, 10), at(3, 10, 11)), done(at(3, 10, 8), at(3, 10, 10))},
     {2025, 3, 1},
     {2025, 3, 31},
     later,
     1,
     0,
     3 * hour},
    {"a minute apart",
     {done(at(3, 10, 8), at(3, 10, 9)), done(at(3, 10, 9, 1), at(3, 10, 10))},
     {2025, 3, 1},
     {2025, 3, 31},
     later,
     2,
     0,
     2 * hour - 60},
    {"across the first edge", {done(at(2, 28, 20), at(3, 1, 4))}, {2025, 3, 1}, {2025, 3, 31}, later, 1, 0, 4 * hour},
    {"across the last edge", {done(at(3, 31, 22), at(4, 1, 3))}, {2025, 3, 1}, {2025, 3, 31}, later, 1, 0, 2 * hour},
    {"ended as the period began", {done(at(2, 28, 20), at(3, 1, 0))}, {2025, 3, 1}, {2025, 3, 31}, later, 0, 0, 0},
    {"began as the period ended", {done(at(4, 1, 0), at(4, 1, 5))}, {2025, 3, 1}, {2025, 3, 31}, later, 0, 0, 0},
    {"of no length, inside", {done(at(3, 10, 8), at(3, 10, 8))}, {2025, 3, 1}, {2025, 3, 31}, later, 1, 0, 0},
    {"unfinished, until the period's end", {open(at(3, 30, 0))}, {2025, 3, 1}, {2025, 3, 31}, later, 1, 1, 48 * hour},
    {"unfinished merged with a finished one",
     {done(at(3, 29, 20), at(3, 30, 2)), open(at(3, 30, 0))},
     {2025, 3, 1},
     {2025, 3, 31},
     later,
     1,
     1,
     52 * hour},
    {"unfinished, before the present moment",
     {open(at(3, 15, 10))},
     {2025, 3, 1},
     {2025, 3, 31},
     {{2025, 3, 15}, {12, 0, 0}},
     1,
     1,
     2 * hour},
    {"unfinished, after the present moment",
     {open(at(3, 15, 13))},
     {2025, 3, 1},
     {2025, 3, 31},
     {{2025, 3, 15}, {12, 0, 0}},
     0,
     0,
     0},
    {"a period of one day",
     {done(at(3, 9, 23), at(3, 10, 1)), done(at(3, 10, 23), at(3, 11, 2))},
     {2025, 3, 10},
     {2025, 3, 10},
     later,
     2,
     0,
     2 * hour},
};

TEST(Reliability, OneMachineByTheDefinitions) {
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const ReportPeriod period(test.from, test.to, test.now, formats);

        // The span ends at the earlier of the end of `to` and `now`, so a stoppage open from 00:00
        // on 30 March runs to the end of 31 March, 48 h.
        const Tally tally = machineTally(test.stoppages, period.span());

        EXPECT_EQ(tally.repairs, test.repairs);
        EXPECT_EQ(tally.unfinished, test.unfinished);
        EXPECT_EQ(tally.downtime, test.downtime);
        // Calendar time is the span's full length whatever the stoppages, 744 h for March.
        EXPECT_EQ(tally.calendar, period.span().length());
    }
}

TEST(Reliability, FiguresFollowFromTheSums) {
    const ReportPeriod march({2025, 3, 1}, {2025, 3, 31}, later, formats);
    // 6 h and 1 h of downtime in March's 744 h; figures are integers in hundredths, and
    // availability is rounded, so 99.059 % becomes 9906.
    const Tally twoRepairs =
        machineTally(std::vector{done(at(3, 10, 8), at(3, 10, 14)), done(at(3, 20, 8), at(3, 20, 9))}, march.span());
    EXPECT_EQ(twoRepairs.downtimeHundredths(), 700);      // 7 h
    EXPECT_EQ(twoRepairs.mttrHundredths(), 350);          // 7 h / 2
    EXPECT_EQ(twoRepairs.mtbfHundredths(), 36850);        // (744 - 7) h / 2
    EXPECT_EQ(twoRepairs.availabilityHundredths(), 9906); // 737 / 744 = 99.059 %

    const Tally none = machineTally({}, march.span());
    // With no repair there is nothing to divide by, so MTTR and MTBF have no value while
    // availability is a full 10000.
    EXPECT_EQ(none.mttrHundredths(), std::nullopt);
    EXPECT_EQ(none.mtbfHundredths(), std::nullopt);
    EXPECT_EQ(none.availabilityHundredths(), 10000);
    // A default Tally has no calendar time, so availability has no value rather than 100 %.
    EXPECT_EQ(Tally().availabilityHundredths(), std::nullopt) << "a workshop without machines";
}

// Two workshops of machines and one without; the period takes the second half of February and the first of March.
TEST(Reliability, WorkshopsMonthsAndTheTotalSumTheirMachines) {
    Plant plant;
    plant.workshops = {{1, "Сборочный цех"}, {2, "Пустой цех"}, {3, "Механический цех"}};
    plant.machines = {
        {10, "Станок Б", "ТС-2", 1, {done(at(2, 28, 20), at(3, 1, 4))}}, // 4 h in each month
        {11, "Станок А", "ТС-1", 1, {}},
        {12, "Пресс", "П-1", 3, {done(at(3, 5, 8), at(3, 5, 10)), open(at(3, 14, 0))}}, // 2 h, then 24 h unfinished
    };
    // 15–28 February and 1–14 March, 672 h per machine; Пресс's stoppage opened at 00:00 on 14
    // March runs to the period's end, 24 h.
    const ReportPeriod period({2025, 2, 15}, {2025, 3, 14}, later, formats); // 14 + 14 days

    const Report report = reliabilityReport(plant, period);

    // Machines come out by downtime, most first: Пресс 26 h, Станок Б 8 h, Станок А none.
    ASSERT_EQ(report.machines.size(), 3u);
    EXPECT_EQ(report.machines[0].title, "Пресс");
    EXPECT_EQ(report.machines[0].workshop, "Механический цех");
    EXPECT_EQ(report.machines[1].title, "Станок Б");
    EXPECT_EQ(report.machines[2].title, "Станок А") << "no downtime: last";
    ASSERT_EQ(report.workshops.size(), 3u);
    // Workshops are not ranked by downtime: the empty one comes before Сборочный цех with its 8 h.
    EXPECT_EQ(report.workshops[0].title, "Механический цех");
    EXPECT_EQ(report.workshops[1].title, "Пустой цех");
    EXPECT_EQ(report.workshops[1].tally.units, 0);
    EXPECT_EQ(report.workshops[1].tally.availabilityHundredths(), std::nullopt);
    const Tally& assembly = report.workshops[2].tally;
    EXPECT_EQ(assembly.units, 2);
    EXPECT_EQ(assembly.repairs, 1);
    // Two machines of 672 h each; the one stoppage across the months is a single repair for the
    // workshop.
    EXPECT_EQ(assembly.calendar, 2 * 28 * 24 * hour);
    EXPECT_EQ(assembly.availabilityHundredths(), 9940); // (1344 - 8) / 1344

    ASSERT_EQ(report.months.size(), 2u);
    EXPECT_EQ(report.months[0].month, 2);
    EXPECT_EQ(report.months[0].tally.repairs, 1);
    EXPECT_EQ(report.months[0].tally.downtime, 4 * hour);
    // All three machines count 14 days of February, including the one without stoppages and the
    // one in another workshop.
    EXPECT_EQ(report.months[0].tally.calendar, 3 * 14 * 24 * hour);
    EXPECT_EQ(report.months[1].tally.repairs, 3) << "the stoppage across the months counts in each";
    EXPECT_EQ(report.months[1].tally.unfinished, 1);
    // 4 h of Станок Б's stoppage plus Пресс's 2 h and its 24 h unfinished one.
    EXPECT_EQ(report.months[1].tally.downtime, 30 * hour);

    EXPECT_EQ(report.total.units, 3);
    EXPECT_EQ(report.total.repairs, 3) << "and once in the whole period";
    EXPECT_EQ(report.total.downtime, 34 * hour);
    // Three machines of 672 h: (2016 - 34) / 2016, not the mean of the workshops' 96.13 and 99.40.
    EXPECT_EQ(report.total.availabilityHundredths(), 9831);
}

TEST(Reliability, RefusesAPeriodBackwardsOrInTheFuture) {
    const DateTime now{{2025, 3, 15}, {12, 0, 0}};
    EXPECT_THROW(ReportPeriod({2025, 3, 10}, {2025, 3, 9}, now, formats), std::invalid_argument);
    // A first day after today throws.
    EXPECT_THROW(ReportPeriod({2025, 3, 16}, {2025, 3, 31}, now, formats), std::invalid_argument);
    EXPECT_NO_THROW(ReportPeriod({2025, 3, 15}, {2025, 3, 31}, now, formats)) << "today so far";
    // Starting today is allowed, and the span runs from midnight to now: 12 h.
    EXPECT_EQ(ReportPeriod({2025, 3, 15}, {2025, 3, 31}, now, formats).span().length(), 12 * hour);
}

} // namespace
} // namespace journal::reliability
