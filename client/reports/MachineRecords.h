#pragma once

#include "RecordTable.h"
#include "ReportPeriod.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace journal {

// A machine as the journal's rows name it: the journal holds titles, not ids.
struct MachineTitles {
    QString machine;
    QString workshop;
};

// A time as the journal lists it, "date time" in the regional formats; none when it does not read so.
std::optional<QDateTime> journalTime(const QString& text);

// Empties `into` (a table of the journal's fields) and copies into it the journal records of that machine whose
// repair intersects the period; an unfinished repair lasts to the period's end. The journal's order is kept.
void copyMachineRecords(const RecordTable& journal, const MachineTitles& machine, const ReportPeriod& period,
                        RecordTable& into);

} // namespace journal
