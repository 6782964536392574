#include "history/HistoryReport.h"

#include "history/ChangeText.h"

namespace journal::history {

// Number, time, address, what happened, kind, id, changed fields.
std::vector<std::string> HistoryReport::fields(const HistoryEntry& entry) const {
    const DateTime local = utcToLocal(entry.at);
    return {std::to_string(entry.number),
            formats_.formatDate(local.date) + " " + formats_.formatTime(local.time),
            entry.address.value_or("—"),
            whatHappened(entry),
            entry.kind,
            std::to_string(entry.recordId),
            changedFields(entry)};
}

long long HistoryReport::writeText(std::ostream& out) const {
    long long count = 0;
    std::string line;
    visitHistory(sql_, filter_, [&](const HistoryEntry& entry) {
        const auto shown = fields(entry);
        line = "№" + shown[0] + "  " + shown[1] + "  " + shown[2] + "  " + shown[3];
        if (!shown[6].empty())
            line += ": " + shown[6];
        line += '\n';
        out << line;
        ++count;
    });
    return count;
}

maintenance::Sheet HistoryReport::sheet() const {
    maintenance::Sheet sheet{
        "История изменений", {"Номер", "Время", "Адрес", "Что сделано", "Вид", "Номер записи", "Изменения"}, {}};
    visitHistory(sql_, filter_, [&](const HistoryEntry& entry) {
        auto shown = fields(entry);
        std::vector<maintenance::Cell> row;
        row.reserve(shown.size());
        row.emplace_back(static_cast<std::int64_t>(entry.number));
        for (std::size_t i = 1; i < shown.size(); ++i)
            row.emplace_back(std::move(shown[i]));
        sheet.rows.push_back(std::move(row));
    });
    return sheet;
}

} // namespace journal::history
