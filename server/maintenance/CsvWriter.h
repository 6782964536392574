#pragma once

#include "maintenance/ExportReport.h"

#include <ostream>

namespace journal::maintenance {

// CSV that spreadsheets in Russian locales open without asking: UTF-8 with a byte order mark, ';' between fields,
// every field quoted, CRLF line ends, hours with a decimal comma. Sheets follow each other after an empty line.
void writeCsv(const std::vector<Sheet>& sheets, std::ostream& out);

// The same form row by row, for a sheet too long to hold: the byte order mark first, then each row as it comes.
class CsvRows {
public:
    explicit CsvRows(std::ostream& out);
    void header(const std::vector<std::string>& names);
    void row(const std::vector<Cell>& cells);

private:
    std::ostream& out_;
    std::vector<std::string> fields_;
};

} // namespace journal::maintenance
