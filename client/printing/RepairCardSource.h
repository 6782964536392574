#pragma once

#include "JournalRecords.h"
#include "RecordTable.h"
#include "RepairCard.h"

namespace journal {

// The text of a field of a table's row, by the field's name.
QString recordField(const RecordTable& table, int row, const char* name);

// The card of journal row `row`: the record's whole description and crew as the server details them ("view"),
// each repairman's full name and profession from the repairmen's list, and the inventory number of the machine
// of that title in that workshop from the machines' list (left empty when no one machine fits).
RepairCard makeRepairCard(const RecordTable& journal, int row, const ServiceView& view, const RecordTable& repairmen,
                          const RecordTable& machines);

} // namespace journal
