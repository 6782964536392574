/*
 * Lays a reliability report out as a Sheet, with one row per machine, workshop or month plus a
 * closing total, and prints a sheet as an aligned plain-text table. Every row ends with the same
 * six figure columns from figureCells, titled by figureTitles, so header and row append matching
 * columns after the leading ones. writeTextTable renders cells through CellText and pads each
 * column to its widest value.
 */
#include "maintenance/ReliabilitySheet.h"

#include "text/UnicodeText.h"

#include <algorithm>

namespace journal::maintenance {
namespace {

const std::vector<std::string> figureTitles = {"Ремонтов",
                                               "Не закончено",
                                               "Простой, ч",
                                               "Среднее время ремонта (MTTR), ч",
                                               "Средняя наработка на отказ (MTBF), ч",
                                               "Коэффициент готовности, %"};

// An undefined figure becomes an empty cell, which the text table shows as a dash.
Cell figure(const std::optional<std::int64_t>& hundredths) {
    return hundredths ? Cell(Hundredths{*hundredths}) : Cell();
}

std::vector<Cell> figureCells(const reliability::Tally& tally) {
    // This order must match figureTitles. Downtime is always filled, while MTTR, MTBF and
    // availability may be empty.
    return {tally.repairs,
            tally.unfinished,
            Hundredths{tally.downtimeHundredths()},
            figure(tally.mttrHundredths()),
            figure(tally.mtbfHundredths()),
            figure(tally.availabilityHundredths())};
}

std::vector<Cell> row(std::vector<Cell> leading, const reliability::Tally& tally) {
    // The figures are appended after the leading cells, moved rather than copied.
    std::vector<Cell> cells = std::move(leading);
    for (Cell& cell : figureCells(tally))
        cells.push_back(std::move(cell));
    return cells;
}

std::vector<std::string> header(std::vector<std::string> leading) {
    leading.insert(leading.end(), figureTitles.begin(), figureTitles.end());
    return leading;
}

struct CellText {
    std::string operator()(std::monostate) const { return "—"; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(Hours hours) const { return hoursText(hours, ','); }
    std::string operator()(Hundredths figure) const { return hundredthsText(figure, ','); }
};

} // namespace

Sheet reliabilitySheet(const reliability::Report& report, ReliabilityRows rows) {
    Sheet sheet;
    switch (rows) {
    case ReliabilityRows::ByMachine:
        sheet.title = "Надёжность по оборудованию";
        sheet.header = header({"Оборудование", "Инв. номер", "Цех"});
        for (const reliability::MachineRow& machine : report.machines)
            sheet.rows.push_back(row({machine.title, machine.inventory, machine.workshop}, machine.tally));
        // The total of the whole report, with empty text under the inventory and workshop columns
        // so the row keeps the header's width.
        sheet.rows.push_back(row({std::string("Итого"), std::string(), std::string()}, report.total));
        break;
    case ReliabilityRows::ByWorkshop:
        sheet.title = "Надёжность по цехам";
        sheet.header = header({"Цех", "Единиц оборудования"});
        for (const reliability::WorkshopRow& workshop : report.workshops)
            sheet.rows.push_back(row({workshop.title, workshop.tally.units}, workshop.tally));
        sheet.rows.push_back(row({std::string("Итого"), report.total.units}, report.total));
        break;
    case ReliabilityRows::ByMonth:
        sheet.title = "Надёжность по месяцам";
        sheet.header = header({"Месяц"});
        for (const reliability::MonthRow& month : report.months)
            sheet.rows.push_back(row({month.text()}, month.tally));
        sheet.rows.push_back(row({std::string("Итого")}, report.total));
        break;
    }
    return sheet;
}

void writeTextTable(const Sheet& sheet, std::ostream& out) {
    std::vector<std::vector<std::string>> lines{sheet.header};
    for (const std::vector<Cell>& cells : sheet.rows) {
        std::vector<std::string> line;
        for (const Cell& cell : cells)
            line.push_back(std::visit(CellText{}, cell));
        lines.push_back(std::move(line));
    }
    // There is one width per header column, so a row may not have more cells than the header.
    std::vector<std::size_t> widths(sheet.header.size(), 0);
    for (const auto& line : lines)
        for (std::size_t column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], characterCount(line[column]));
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string text;
        for (std::size_t column = 0; column < lines[at].size(); ++column) {
            const std::string& value = lines[at][column];
            const std::string padding(widths[column] - characterCount(value), ' ');
            // The header line is always left-aligned. In other lines, text cells go left and every
            // other kind goes right, including an empty one shown as a dash.
            const bool rightAligned = at > 0 && !std::holds_alternative<std::string>(sheet.rows[at - 1][column]);
            text += (column == 0 ? "" : "  ") + (rightAligned ? padding + value : value + padding);
        }
        // Trimming removes the last column's padding, so no line ends in spaces.
        while (text.ends_with(' '))
            text.pop_back();
        out << text << '\n';
    }
}

} // namespace journal::maintenance
