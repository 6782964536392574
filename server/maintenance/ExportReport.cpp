/*
 * Turns an ExportedJournal into two sheets: one row per repair, and per-machine downtime followed
 * by an overall total. repairSeconds gives each repair's duration, or nothing while it is
 * unfinished, and the same value feeds both sheets. hoursText and hundredthsText render durations
 * and figures with two decimals for the writers.
 */
#include "maintenance/ExportReport.h"

#include <cstdlib>
#include <unordered_map>

namespace journal::maintenance {
namespace {

struct Downtime {
    std::string machine;
    std::string inventory;
    std::string workshop;
    std::int64_t repairs = 0;
    std::int64_t unfinished = 0;
    std::int64_t seconds = 0;

    // An unfinished repair counts both as a repair and as unfinished, but adds no seconds.
    void add(const std::optional<std::int64_t>& duration) {
        ++repairs;
        if (duration)
            seconds += *duration;
        else
            ++unfinished;
    }
    // The cell order matches the downtime sheet's header.
    std::vector<Cell> row() const { return {machine, inventory, workshop, repairs, unfinished, Hours{seconds}}; }
};

// The server's own forms in full: an export has no column width to keep to.
std::string shownTime(const DateTime& value, const ServerFormats& formats) {
    return formats.formatDate(value.date) + ' ' + formats.formatTime(value.time);
}

Sheet repairsSheet(const ExportedJournal& journal, const ServerFormats& formats) {
    Sheet sheet{
        "Журнал",
        {"№", "Оборудование", "Инв. номер", "Цех", "Описание", "Ремонтники", "Начало", "Окончание", "Длительность, ч"},
        {}};
    sheet.rows.reserve(journal.repairs.size());
    for (const ExportedRepair& repair : journal.repairs) {
        const auto seconds = repairSeconds(repair.start, repair.finish);
        sheet.rows.push_back({repair.id, repair.machine, repair.inventory, repair.workshop, repair.description,
                              repair.repairmen, shownTime(repair.start, formats),
                              repair.finish ? Cell(shownTime(*repair.finish, formats)) : Cell(),
                              seconds ? Cell(Hours{*seconds}) : Cell()});
    }
    return sheet;
}

Sheet downtimeSheet(const ExportedJournal& journal) {
    std::unordered_map<storage::RecordId, Downtime> machines;
    Downtime total{"Итого", {}, {}};
    for (const ExportedRepair& repair : journal.repairs) {
        Downtime& machine =
            machines.try_emplace(repair.machineId, Downtime{repair.machine, repair.inventory, repair.workshop})
                .first->second;
        const auto seconds = repairSeconds(repair.start, repair.finish);
        machine.add(seconds);
        total.add(seconds);
    }
    Sheet sheet{"Простой по оборудованию",
                {"Оборудование", "Инв. номер", "Цех", "Ремонтов", "Из них не завершено", "Простой, ч"},
                {}};
    // Rows follow journal.machines, which is in title order; a listed id with no collected repairs
    // is skipped.
    for (const storage::RecordId id : journal.machines)
        if (const auto machine = machines.find(id); machine != machines.end())
            sheet.rows.push_back(machine->second.row());
    // The total row always comes last; with no repairs it is the only row, showing zeros.
    sheet.rows.push_back(total.row());
    return sheet;
}

} // namespace

std::optional<std::int64_t> repairSeconds(const DateTime& start, const std::optional<DateTime>& finish) {
    if (!finish)
        return std::nullopt;
    return secondsSinceEpoch(*finish) - secondsSinceEpoch(start);
}

std::string hoursText(Hours hours, char decimalSeparator) {
    // Rounds half up on the magnitude and then restores the sign: 18 s gives (1800+1800)/3600 = 1,
    // shown as 0,01; 17 s gives 0,00; -18 s gives -0,01.
    const std::int64_t hundredths = (std::llabs(hours.seconds) * 100 + 1800) / 3600;
    return hundredthsText({hours.seconds < 0 ? -hundredths : hundredths}, decimalSeparator);
}

std::string hundredthsText(Hundredths figure, char decimalSeparator) {
    const std::int64_t magnitude = std::llabs(figure.value);
    // The fraction always has two digits: 7 becomes "0,07" and 9609 becomes "96,09".
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return (figure.value < 0 ? "-" : "") + std::to_string(magnitude / 100) + decimalSeparator + fraction;
}

std::vector<Sheet> journalReport(const ExportedJournal& journal, const ServerFormats& formats) {
    return {repairsSheet(journal, formats), downtimeSheet(journal)};
}

} // namespace journal::maintenance
