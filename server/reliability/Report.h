#pragma once

#include "reliability/Tally.h"
#include "storage/Records.h"
#include "storage/SqlConnection.h"
#include "text/DateTimeFormat.h"

#include <string>
#include <vector>

namespace journal::reliability {

// Whole days from `from` to `to`, both included, as the plant's wall time: from the first day's midnight to the
// midnight after the last, or to the present moment if that comes first.
struct ReportPeriod {
    Date from;
    Date to;
    DateTime start;
    DateTime end;

    // Throws std::invalid_argument with a message for the user when the period ends before it begins or begins in
    // the future.
    ReportPeriod(Date from, Date to, DateTime now, const ServerFormats& formats);
    Span span() const { return {secondsSinceEpoch(start), secondsSinceEpoch(end)}; }
};

struct PlantMachine {
    storage::RecordId id = 0;
    std::string title;
    std::string inventory;
    storage::RecordId workshopId = 0;
    std::vector<Stoppage> stoppages; // the journal records that reach into the period
};

struct PlantWorkshop {
    storage::RecordId id = 0;
    std::string title;
};

// Every machine and workshop of the directories, and the machines' stoppages in a period.
struct Plant {
    std::vector<PlantMachine> machines;
    std::vector<PlantWorkshop> workshops;
};

// Reads the plant in the snapshot of `sql`'s transaction.
Plant readPlant(storage::SqlConnection& sql, const ReportPeriod& period);

struct MachineRow {
    storage::RecordId id = 0;
    std::string title;
    std::string inventory;
    std::string workshop;
    Tally tally;
};

struct WorkshopRow {
    storage::RecordId id = 0;
    std::string title;
    Tally tally;
};

struct MonthRow {
    int year = 0;
    int month = 0;
    Tally tally; // over the month's part of the period

    // "03.2025", as every report names a month.
    std::string text() const;
};

struct Report {
    std::vector<MachineRow> machines;   // by downtime, longest first, then by title in Russian order
    std::vector<WorkshopRow> workshops; // by title in Russian order, those without machines too
    std::vector<MonthRow> months;       // in order
    Tally total;                        // the whole period's plant
};

Report reliabilityReport(const Plant& plant, const ReportPeriod& period);

} // namespace journal::reliability
