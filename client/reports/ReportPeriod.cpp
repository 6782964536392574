/*
 * Builds periods ending today; lastMonths(today, 3) starts the day after the same date three
 * months back.
 */
#include "ReportPeriod.h"

namespace journal {

ReportPeriod currentMonthSoFar(const QDate& today) {
    return {QDate(today.year(), today.month(), 1), today};
}

ReportPeriod lastMonths(const QDate& today, int months) {
    return {today.addMonths(-months).addDays(1), today};
}

} // namespace journal
