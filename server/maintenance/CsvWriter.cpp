/*
 * Turns sheets into semicolon-separated CSV text. FieldText renders each Cell alternative as a
 * string, and writeRow quotes and joins the fields into one CRLF-terminated line. CsvRows writes
 * the byte order mark before anything else. writeCsv uses one CsvRows per stream, so the mark
 * appears once, and puts an extra CRLF before every sheet after the first.
 */
#include "maintenance/CsvWriter.h"

namespace journal::maintenance {
namespace {

// A spreadsheet takes a field starting with one of these for a formula; the apostrophe keeps it text.
bool readsAsFormula(const std::string& text) {
    // Only the first character is checked: "-5" becomes "'-5", and an empty text stays empty.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

struct FieldText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& text) const { return readsAsFormula(text) ? "'" + text : text; }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    // Hours and figures get a decimal comma, e.g. Hours{16200} gives (1620000+1800)/3600 = 450,
    // shown as "4,50".
    std::string operator()(Hours hours) const { return hoursText(hours, ','); }
    std::string operator()(Hundredths figure) const { return hundredthsText(figure, ','); }
};

void writeRow(std::ostream& out, const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Every field is quoted, so a ';' or line break inside a value stays in its field; the
        // separator goes before each field except the first.
        line += i == 0 ? "\"" : ";\"";
        // An inner quote is doubled: a"b is written as "a""b".
        for (const char c : fields[i])
            line += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
        line += '"';
    }
    line += "\r\n";
    out << line;
}

} // namespace

CsvRows::CsvRows(std::ostream& out)
    : out_(out) {
    // The mark is written at construction, so it comes before the first header even when a sheet
    // is streamed row by row.
    out_ << "\xEF\xBB\xBF";
}

void CsvRows::header(const std::vector<std::string>& names) {
    writeRow(out_, names);
}

void CsvRows::row(const std::vector<Cell>& cells) {
    // fields_ is reused from row to row, so its buffer is kept between calls.
    fields_.clear();
    for (const Cell& cell : cells)
        fields_.push_back(std::visit(FieldText{}, cell));
    writeRow(out_, fields_);
}

void writeCsv(const std::vector<Sheet>& sheets, std::ostream& out) {
    CsvRows csv(out);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // The blank line goes only between sheets, never before the first or after the last.
        if (i > 0)
            out << "\r\n";
        csv.header(sheets[i].header);
        for (const std::vector<Cell>& row : sheets[i].rows)
            csv.row(row);
    }
}

} // namespace journal::maintenance
