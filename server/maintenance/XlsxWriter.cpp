/*
 * Writes a list of sheets into one .xlsx file through libxlsxwriter. writeXlsx opens a Workbook,
 * adds each Sheet in turn and then closes it, and only that close puts the file on disk. Each
 * sheet gets a bold header row that stays frozen in view, columns sized to their longest text, and
 * its data rows below the header, with each cell written according to the kind of value it holds.
 * Every library error becomes a std::runtime_error.
 */
#include "maintenance/XlsxWriter.h"

#include "text/UnicodeText.h"

#include <algorithm>
#include <stdexcept>
#include <xlsxwriter.h>

namespace journal::maintenance {
namespace {

// Upper bound, in character widths, on any column width set by setColumnWidths, so one long text
// cannot stretch its column without limit.
constexpr double widestColumn = 60;

// Owns one libxlsxwriter workbook and the two formats all its sheets share. Copying is deleted so
// that the handle has a single owner and is closed once.
class Workbook {
public:
    explicit Workbook(const std::filesystem::path& file) {
        // Rows go out in order, so the workbook need not keep them in memory.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = workbook_new_opt(file.c_str(), &options);
        // On null nothing was opened, and the constructor throws before any format is added.
        if (workbook_ == nullptr)
            throw std::runtime_error("не создаётся книга " + file.string());
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        hours_ = workbook_add_format(workbook_);
        // Two decimals, shared by Hours and Hundredths cells: 5400 seconds is written as 1.5 and
        // shown as 1.50.
        format_set_num_format(hours_, "0.00");
    }
    ~Workbook() {
        // The handle is still set here only when close was never reached, for example when add
        // threw. The library then still releases the workbook, and nothing is thrown from the
        // destructor.
        if (workbook_ != nullptr)
            workbook_close(workbook_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The header goes in row 0 and data row i in row i + 1. Widths are set before any cell of the
    // sheet is written.
    void add(const Sheet& sheet) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook_, sheet.title.c_str());
        if (worksheet == nullptr)
            throw std::runtime_error("не добавляется лист " + sheet.title);
        setColumnWidths(worksheet, sheet);
        for (std::size_t column = 0; column < sheet.header.size(); ++column)
            check(worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(column), sheet.header[column].c_str(),
                                         bold_));
        // Freezes everything above row 1, so the header stays on screen while the rows scroll.
        worksheet_freeze_panes(worksheet, 1, 0);
        for (std::size_t row = 0; row < sheet.rows.size(); ++row)
            for (std::size_t column = 0; column < sheet.rows[row].size(); ++column)
                write(worksheet, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(column),
                      sheet.rows[row][column]);
    }

    // Only closing writes the file, so its failure names it.
    void close(const std::filesystem::path& file) {
        const lxw_error error = workbook_close(workbook_);
        // The handle is cleared before the result is checked, so the destructor never closes the
        // workbook a second time, even when this call throws.
        workbook_ = nullptr;
        if (error != LXW_NO_ERROR)
            throw std::runtime_error("не записывается книга " + file.string() + ": " + lxw_strerror(error));
    }

private:
    static void check(lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw std::runtime_error(std::string("не записывается книга: ") + lxw_strerror(error));
    }

    // A column's width is its longest text, counting the header and that column's string cells,
    // plus 2, capped at widestColumn. A 5-character header over cells of up to 12 characters gives
    // 14. Number cells do not count. Every row must hold at least as many cells as the header,
    // since row[column] is read unchecked.
    static void setColumnWidths(lxw_worksheet* worksheet, const Sheet& sheet) {
        for (std::size_t column = 0; column < sheet.header.size(); ++column) {
            std::size_t characters = characterCount(sheet.header[column]);
            for (const std::vector<Cell>& row : sheet.rows)
                if (const auto* text = std::get_if<std::string>(&row[column]))
                    characters = std::max(characters, characterCount(*text));
            worksheet_set_column(worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                 std::min(widestColumn, static_cast<double>(characters) + 2), nullptr);
        }
    }

    // Text is written as a string and an integer as a number. Hours are written as seconds / 3600
    // (9000 gives 2.5) and Hundredths as value / 100 (1234 gives 12.34), both in the two-decimal
    // format. A cell of any other kind writes nothing.
    void write(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t column, const Cell& cell) {
        if (const auto* text = std::get_if<std::string>(&cell))
            check(worksheet_write_string(worksheet, row, column, text->c_str(), nullptr));
        else if (const auto* number = std::get_if<std::int64_t>(&cell))
            check(worksheet_write_number(worksheet, row, column, static_cast<double>(*number), nullptr));
        else if (const auto* hours = std::get_if<Hours>(&cell))
            check(worksheet_write_number(worksheet, row, column, static_cast<double>(hours->seconds) / 3600, hours_));
        else if (const auto* figure = std::get_if<Hundredths>(&cell))
            check(worksheet_write_number(worksheet, row, column, static_cast<double>(figure->value) / 100, hours_));
    }

    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* hours_ = nullptr;
};

} // namespace

void writeXlsx(const std::vector<Sheet>& sheets, const std::filesystem::path& file) {
    Workbook workbook(file);
    for (const Sheet& sheet : sheets)
        workbook.add(sheet);
    workbook.close(file);
}

} // namespace journal::maintenance
