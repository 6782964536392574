/*
 * Tests currentMonthSoFar and lastMonths, which choose report periods that end on a given day. A
 * period of N months starts the day after the date N months back, so one month from 14 December
 * starts on 15 November. Going back from 1 January reaches 1 December, so that period starts on 2
 * December.
 */
#include "ReportPeriod.h"

#include <gtest/gtest.h>

namespace {

using journal::ReportPeriod;

TEST(ReportPeriodTest, TheCurrentMonthSoFarAndTheLastMonthsUpToToday) {
    const QDate today(2026, 12, 14);
    EXPECT_EQ(journal::currentMonthSoFar(today), (ReportPeriod{QDate(2026, 12, 1), today}));
    const struct {
        QDate today;
        int months;
        ReportPeriod period;
    } cases[] = {
        {today, 1, {QDate(2026, 11, 15), today}},
        {today, 3, {QDate(2026, 9, 15), today}},
        {today, 12, {QDate(2025, 12, 15), today}},
        // A month back from the 31st is the last day of a shorter month.
        {QDate(2026, 3, 31), 1, {QDate(2026, 3, 1), QDate(2026, 3, 31)}},
        {QDate(2026, 1, 1), 1, {QDate(2025, 12, 2), QDate(2026, 1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.months));
        EXPECT_EQ(journal::lastMonths(c.today, c.months), c.period);
    }
}

} // namespace
