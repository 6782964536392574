/*
 * Renders the filtered history as plain text lines or as CSV rows. Both writers stream entries
 * through visitHistory and share fields(), which turns one entry into seven display strings in a
 * fixed order. The text form uses positions 0–3 and 6; CSV writes all seven, the number as an
 * integer cell.
 */
#include "history/HistoryReport.h"

#include "history/ChangeText.h"
#include "maintenance/CsvWriter.h"

namespace journal::history {

std::vector<std::string> HistoryReport::fields(const HistoryEntry& entry) const {
    // Stored times are UTC; the report shows server local time in the server's date and time
    // forms.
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
    // One string is reused for every line, so its buffer is not allocated anew per entry.
    std::string line;
    visitHistory(sql_, filter_, [&](const HistoryEntry& entry) {
        const auto shown = fields(entry);
        // Kind and record id (positions 4 and 5) are left out of the text line, and ": " with the
        // changes appears only when there are any.
        line = "№" + shown[0] + "  " + shown[1] + "  " + shown[2] + "  " + shown[3];
        if (!shown[6].empty())
            line += ": " + shown[6];
        line += '\n';
        out << line;
        ++count;
    });
    return count;
}

void HistoryReport::writeCsv(std::ostream& out) const {
    maintenance::CsvRows csv(out);
    csv.header({"Номер", "Время", "Адрес", "Что сделано", "Вид", "Номер записи", "Изменения"});
    std::vector<maintenance::Cell> row;
    visitHistory(sql_, filter_, [&](const HistoryEntry& entry) {
        auto shown = fields(entry);
        row.clear();
        // The number goes in as an integer cell, so the loop starts at 1 and skips its text form.
        row.emplace_back(static_cast<std::int64_t>(entry.number));
        for (std::size_t i = 1; i < shown.size(); ++i)
            row.emplace_back(std::move(shown[i]));
        csv.row(row);
    });
}

} // namespace journal::history
