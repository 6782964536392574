#pragma once

#include <QDate>

namespace journal {

// A period of whole days, both ends included.
struct ReportPeriod {
    QDate from;
    QDate to;

    bool operator==(const ReportPeriod&) const = default;
};

// The current month so far: its first day to today.
ReportPeriod currentMonthSoFar(const QDate& today);
// The last `months` months up to today: from the day after the same date `months` months ago, to today.
ReportPeriod lastMonths(const QDate& today, int months);

} // namespace journal
