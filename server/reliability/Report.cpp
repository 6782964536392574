/*
 * Builds the reliability report for a period. readPlant loads workshops, machines and the
 * stoppages that overlap the period. reliabilityReport tallies each machine over the whole period
 * and over each month it touches, summing into the machine's workshop and the total. ReportPeriod
 * fixes the period's bounds, cut at the present. Machines come out ordered by downtime, longest
 * first, and workshops by Russian title order.
 */
#include "reliability/Report.h"

#include "text/RussianOrder.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace journal::reliability {
namespace {

storage::RecordId idOf(const storage::SqlValue& value) {
    // A NULL id reads as 0.
    return std::stoll(value.value_or("0"));
}

std::int64_t wallSeconds(const storage::SqlValue& iso) {
    const auto value = iso ? dateTimeFromIso(*iso) : std::nullopt;
    if (!value)
        throw std::runtime_error("the journal holds a time that is not one: " + iso.value_or("NULL"));
    return secondsSinceEpoch(*value);
}

bool inRussianOrder(const std::string& left, const std::string& right) {
    return RussianOrder::text().compare(left, right) < 0;
}

// The months the period touches, each with its part of the period.
std::vector<std::pair<MonthRow, Span>> monthsOf(const ReportPeriod& period) {
    std::vector<std::pair<MonthRow, Span>> months;
    const Span whole = period.span();
    // Starts at the first day of the period's first month and clips each month to the period. For
    // a period from the 15th of one month to the 10th of the next, the first part runs from the
    // 15th to the next month's first day. The second part runs from there to the day after the
    // 10th, or to now if that comes first. The third month starts at or after the end, which ends
    // the loop.
    for (Date month{period.start.date.year, period.start.date.month, 1};;) {
        const Date next = month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
        const Span part{std::max(whole.start, secondsSinceEpoch({month, {}})),
                        std::min(whole.end, secondsSinceEpoch({next, {}}))};
        if (part.start >= whole.end)
            break;
        months.push_back({{month.year, month.month, {}}, part});
        month = next;
    }
    return months;
}

} // namespace

std::string MonthRow::text() const {
    // Month 3 gives "03." followed by the year.
    return (month < 10 ? "0" : "") + std::to_string(month) + "." + std::to_string(year);
}

ReportPeriod::ReportPeriod(Date from, Date to, DateTime now, const ServerFormats& formats)
    : from(from)
    , to(to)
    , start{from, {}}
    , end{std::min(DateTime{nextDay(to), {}}, now)} {
    if (to < from)
        throw std::invalid_argument("Конец периода (" + formats.formatDate(to) + ") раньше его начала (" +
                                    formats.formatDate(from) + ").");
    // Since to >= from was checked, the end can fall at or before the start only when the period
    // starts after now.
    if (end <= start)
        throw std::invalid_argument("Период начинается в будущем (" + formats.formatDate(from) +
                                    "): надёжность считается за прошедшее время.");
}

Plant readPlant(storage::SqlConnection& sql, const ReportPeriod& period) {
    Plant plant;
    for (const storage::SqlRow& row : sql.query("SELECT id, title FROM workshop"))
        plant.workshops.push_back({idOf(row.at(0)), row.at(1).value_or("")});
    std::unordered_map<storage::RecordId, std::size_t> machineAt;
    for (const storage::SqlRow& row : sql.query("SELECT id, title, inventory, workshop_id FROM machine")) {
        machineAt[idOf(row.at(0))] = plant.machines.size();
        plant.machines.push_back(
            {idOf(row.at(0)), row.at(1).value_or(""), row.at(2).value_or(""), idOf(row.at(3)), {}});
    }
    // Texts in the storage form sort as the times they stand for.
    const auto rows = sql.query("SELECT machine_id, start_at, finish_at FROM service"
                                " WHERE start_at < ? AND (finish_at IS NULL OR finish_at >= ?)",
                                {toIso(period.end), toIso(period.start)});
    for (const storage::SqlRow& row : rows) {
        const auto machine = machineAt.find(idOf(row.at(0)));
        // Stoppages of a machine missing from the machine table are dropped.
        if (machine == machineAt.end())
            continue;
        Stoppage stoppage{wallSeconds(row.at(1)), std::nullopt};
        if (row.at(2))
            stoppage.finish = wallSeconds(row.at(2));
        plant.machines[machine->second].stoppages.push_back(stoppage);
    }
    return plant;
}

Report reliabilityReport(const Plant& plant, const ReportPeriod& period) {
    Report report;
    std::unordered_map<storage::RecordId, std::size_t> workshopAt;
    for (const PlantWorkshop& workshop : plant.workshops) {
        workshopAt[workshop.id] = report.workshops.size();
        report.workshops.push_back({workshop.id, workshop.title, {}});
    }
    auto months = monthsOf(period);
    for (const PlantMachine& machine : plant.machines) {
        const Tally tally = machineTally(machine.stoppages, period.span());
        const auto workshop = workshopAt.find(machine.workshopId);
        // A machine whose workshop is unknown gets an empty workshop title and counts only in the
        // total and the months.
        const std::string workshopTitle = workshop == workshopAt.end() ? "" : report.workshops[workshop->second].title;
        if (workshop != workshopAt.end())
            report.workshops[workshop->second].tally += tally;
        report.machines.push_back({machine.id, machine.title, machine.inventory, workshopTitle, tally});
        report.total += tally;
        for (auto& [month, part] : months)
            month.tally += machineTally(machine.stoppages, part);
    }
    // Ties in downtime fall to Russian title order and then to id, so the order is fully
    // determined.
    std::sort(report.machines.begin(), report.machines.end(), [](const MachineRow& a, const MachineRow& b) {
        if (a.tally.downtime != b.tally.downtime)
            return a.tally.downtime > b.tally.downtime;
        const int byTitle = RussianOrder::text().compare(a.title, b.title);
        return byTitle != 0 ? byTitle < 0 : a.id < b.id;
    });
    // Stable, so workshops with equal titles keep the order in which they were read.
    std::stable_sort(report.workshops.begin(), report.workshops.end(),
                     [](const WorkshopRow& a, const WorkshopRow& b) { return inRussianOrder(a.title, b.title); });
    for (auto& [month, part] : months)
        report.months.push_back(month);
    return report;
}

} // namespace journal::reliability
