/*
 * Plain value types for the four kinds of record. Each Input struct holds what a client supplies,
 * and the full record extends it with its id and the fields filled in beside it. The column enums,
 * with SortOrder, choose how a list is sorted, and RemoveResult reports how a removal ended.
 */
#pragma once

#include "text/DateTimeFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journal::storage {

using RecordId = std::int64_t;

struct WorkshopInput {
    std::string title;
    std::string description;
    Date constructed;
    // Defaulted, so it compares the input fields only; two Workshop values compared through it
    // ignore their id and times.
    bool operator==(const WorkshopInput&) const = default;
};

struct Workshop : WorkshopInput {
    RecordId id = 0;
    DateTime created; // UTC
    DateTime updated; // UTC
};

struct MachineInput {
    std::string title;
    std::string description;
    std::string inventory;
    RecordId workshopId = 0;
    bool operator==(const MachineInput&) const = default;
};

struct Machine : MachineInput {
    RecordId id = 0;
    std::string workshopTitle;
    DateTime created;
    DateTime updated;
};

struct RepairmanInput {
    std::string surname;
    std::string name;
    std::string patronymic;
    std::string profession;
    bool operator==(const RepairmanInput&) const = default;
};

struct Repairman : RepairmanInput {
    RecordId id = 0;
    DateTime created;
    DateTime updated;
};

// Unlike the other inputs it has no operator==, so a service input cannot be compared as a whole.
struct ServiceInput {
    RecordId machineId = 0;
    std::string description;
    DateTime start;
    std::optional<DateTime> finish;
    std::vector<RecordId> repairmanIds; // in the order they were chosen, without repeats
};

struct Service : ServiceInput {
    RecordId id = 0;
    std::string machineTitle;
    std::string workshopTitle;
};

enum class ServiceColumn { Id, MachineTitle, WorkshopTitle, Description, Start, Finish };
enum class MachineColumn { Id, Title, Description, Inventory, WorkshopTitle, Created, Updated };
enum class WorkshopColumn { Id, Title, Description, Constructed, Created, Updated };
enum class RepairmanColumn { Id, Surname, Name, Patronymic, Profession, Created, Updated };

// A default SortOrder sorts by id in ascending order.
template <typename Column>
struct SortOrder {
    Column column = Column::Id;
    bool descending = false;
};

enum class RemoveResult { Removed, NotFound, InUse };

} // namespace journal::storage
