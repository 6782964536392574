#pragma once

#include "storage/Records.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace journal::storage {

// A journal record as the list shows it, read straight from the database: valid only while it is visited.
struct ServiceRow {
    RecordId id = 0;
    std::string_view machineTitle;
    std::string_view workshopTitle;
    std::string_view description;
    DateTime start;
    std::optional<DateTime> finish;
    std::span<const RecordId> repairmanIds; // in the order they were chosen
};

// A field of the row, by the kind of value it holds.
using NumberField = RecordId ServiceRow::*;
using TextField = std::string_view ServiceRow::*;
using TimeField = DateTime ServiceRow::*;
using OptionalTimeField = std::optional<DateTime> ServiceRow::*;
using CrewField = std::span<const RecordId> ServiceRow::*;
using ServiceField = std::variant<NumberField, TextField, TimeField, OptionalTimeField, CrewField>;

// One column of the journal's list.
struct JournalColumn {
    std::string_view member; // of a record in the answer
    ServiceField field;
    std::optional<ServiceColumn> sortedBy; // the list's order by this column
    // The text of another record that many records show (a machine's or workshop's title): sorted by one key a text.
    bool sharedText = false;
    // What it is read from, as the journal's statements name the columns.
    std::string_view sources;
};

// The journal's columns, each once, in the order of their member names as an answer's records give them. The
// record writer, the row copies, the sort orders and the state token are made from this table; adding a column
// adds a field to ServiceRow, a line here and its reading in JournalStore.
inline constexpr JournalColumn journalColumns[] = {
    {"Description", &ServiceRow::description, ServiceColumn::Description, false, "s.description"},
    {"Id", &ServiceRow::id, ServiceColumn::Id, false, "s.id"},
    {"MachineTitle", &ServiceRow::machineTitle, ServiceColumn::MachineTitle, true, "s.machine_id, m.id, m.title"},
    {"Repairman", &ServiceRow::repairmanIds, std::nullopt, false,
     "c.service_id, c.repairman_id, c.position, r.id, r.surname, r.name, r.patronymic"},
    {"TimeFinish", &ServiceRow::finish, ServiceColumn::Finish, false, "s.finish_at"},
    {"TimeStart", &ServiceRow::start, ServiceColumn::Start, false, "s.start_at"},
    {"WorkshopTitle", &ServiceRow::workshopTitle, ServiceColumn::WorkshopTitle, true, "m.workshop_id, w.id, w.title"},
};
static_assert(std::ranges::is_sorted(journalColumns, {}, &JournalColumn::member));

// The tables the journal is read from, by the names its statements give them. The triggers of the schema, which
// set the journal's state anew and log what each change touched, are on these tables (Schema.cpp checks it).
struct JournalTable {
    std::string_view name;
    std::string_view alias;
};

inline constexpr JournalTable journalTables[] = {
    {"workshop", "w"}, {"machine", "m"}, {"repairman", "r"}, {"service", "s"}, {"service_repairman", "c"},
};

// The column whose order is `column`.
constexpr const JournalColumn& sortedColumn(ServiceColumn column) {
    return *std::ranges::find(journalColumns, std::optional(column), &JournalColumn::sortedBy);
}

// The fields of the row that hold a `Field`, in the order of the table.
template <typename Field>
constexpr auto fieldsOf() {
    constexpr auto count = std::ranges::count_if(
        journalColumns, [](const JournalColumn& column) { return std::holds_alternative<Field>(column.field); });
    std::array<Field, count> fields{};
    std::size_t at = 0;
    for (const JournalColumn& column : journalColumns) {
        if (const Field* field = std::get_if<Field>(&column.field))
            fields[at++] = *field;
    }
    return fields;
}

} // namespace journal::storage
