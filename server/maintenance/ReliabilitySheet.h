#pragma once

#include "maintenance/ExportReport.h"
#include "reliability/Report.h"

#include <ostream>

namespace journal::maintenance {

enum class ReliabilityRows { ByMachine, ByWorkshop, ByMonth };

// The report's table: a header, a row for each machine, workshop or month in the report's order, and «Итого», the
// whole period's plant. Undefined figures are empty cells.
Sheet reliabilitySheet(const reliability::Report& report, ReliabilityRows rows);

// The sheet as an aligned table for a terminal, figures to the right, «—» for an undefined one.
void writeTextTable(const Sheet& sheet, std::ostream& out);

} // namespace journal::maintenance
