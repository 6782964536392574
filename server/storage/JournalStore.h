#pragma once

#include "storage/RecordedChange.h"
#include "storage/Records.h"
#include "storage/ServiceRow.h"
#include "storage/SqlConnection.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace journal::storage {

// A machine of the directory, valid only while it is visited.
struct MachineRow {
    RecordId id = 0;
    std::string_view title;
    std::string_view description;
    std::string_view inventory;
    RecordId workshopId = 0;
    std::string_view workshopTitle;
    DateTime created;
    DateTime updated;
};

// Journal records a bulk addition takes in one statement: a few statements for hundreds of records instead of
// several a record, while their parameters stay far below the engines' limits (SQLite 32,766, PostgreSQL 65,535).
inline constexpr std::size_t mostServicesAtOnce = 500;

// The journal's records on one SQL session; the caller owns the transaction.
// A search text matches any text column of the kind as a case-insensitive substring.
// Each change is recorded in the history under `origin`; a store without one only reads, or its changes are recorded
// by the database's triggers as made beside the server.
class JournalStore {
public:
    explicit JournalStore(SqlConnection& sql, std::optional<ChangeOrigin> origin = std::nullopt)
        : sql_(sql)
        , origin_(std::move(origin)) {}

    // The session and transaction the store works in, for reports that read the tables themselves.
    SqlConnection& sql() { return sql_; }

    // The whole journal row by row in the order of the record numbers, without holding it: it may have hundreds of
    // thousands of records. Other orders are sorted by whoever holds the rows: both engines sort whole rows of
    // Russian text more slowly than the keys of the rows already read.
    void visitServices(bool descending, const std::function<void(const ServiceRow&)>& visit);
    // What the triggers of the schema set anew at every change of the records, machines, workshops or repairmen,
    // as this transaction sees it: equal tokens, equal journals. Nullopt when the database keeps none. Read with it,
    // in the same statement, the number of the history's latest change (0 while it holds none): what a reader saw.
    struct JournalState {
        std::string token;
        long long latestChange = 0;
    };
    std::optional<JournalState> journalState();
    // The records changed since the journal stood at state `since`, in the order of their numbers, as the schema's
    // log of changes tells; nullopt when the log does not reach back so far or a change touched every record.
    std::optional<std::vector<RecordId>> changedServices(std::string_view since);
    // The rows of those records of `ids` (ascending) that exist, in the order of their numbers.
    void visitServices(std::span<const RecordId> ids, const std::function<void(const ServiceRow&)>& visit);
    std::optional<Service> service(RecordId id);
    RecordId addService(const ServiceInput& input);
    // Records added at once, their ids in the order given: a statement for the records, one for their crews and one
    // for their history, however many there are (at most mostServicesAtOnce).
    std::vector<RecordId> addServices(std::span<const ServiceInput> inputs);
    bool updateService(RecordId id, const ServiceInput& input);
    // For each of `inputs` (at most mostServicesAtOnce), whether the journal holds a record of the same machine, start
    // and description.
    std::vector<bool> haveSameServices(std::span<const ServiceInput> inputs);
    bool removeService(RecordId id);

    std::vector<Machine> machines(SortOrder<MachineColumn> order, const std::optional<std::string>& search = {});
    void visitMachines(SortOrder<MachineColumn> order, const std::optional<std::string>& search,
                       const std::function<void(const MachineRow&)>& visit);
    bool hasMachine(RecordId id);
    RecordId addMachine(const MachineInput& input);
    bool updateMachine(RecordId id, const MachineInput& input);
    RemoveResult removeMachine(RecordId id);

    std::vector<Workshop> workshops(SortOrder<WorkshopColumn> order, const std::optional<std::string>& search = {});
    bool hasWorkshop(RecordId id);
    RecordId addWorkshop(const WorkshopInput& input);
    bool updateWorkshop(RecordId id, const WorkshopInput& input);
    RemoveResult removeWorkshop(RecordId id);

    std::vector<Repairman> repairmen(SortOrder<RepairmanColumn> order, const std::optional<std::string>& search = {});
    bool hasRepairman(RecordId id);
    RecordId addRepairman(const RepairmanInput& input);
    bool updateRepairman(RecordId id, const RepairmanInput& input);
    RemoveResult removeRepairman(RecordId id);

private:
    bool exists(std::string_view sql, RecordId id);
    RemoveResult remove(std::string_view table, std::string_view usedBy, RecordId id);
    // The crews of `services`, whose records are `serviceIds`, in one statement.
    void storeCrews(std::span<const RecordId> serviceIds, std::span<const ServiceInput> services);
    template <typename Add>
    RecordId recordedAddition(RecordKind kind, Add add);
    template <typename Change>
    auto recordedChange(RecordKind kind, RecordId id, Change change);

    SqlConnection& sql_;
    std::optional<ChangeOrigin> origin_;
};

} // namespace journal::storage
