/*
 * Implements the journal store over one SqlConnection. Directory records (machines, workshops,
 * repairmen) and journal records (services with their ordered crews) are read, searched, sorted,
 * added, updated and removed here. When the store has an origin, each write runs inside a
 * RecordedChange or is followed by recordAdditions; without one, writes are plain. Journal reads
 * avoid a join per row: crews and machine titles are loaded once into sorted vectors and looked up
 * as each service row streams through visitRows. No method here begins or commits a transaction.
 */
#include "storage/JournalStore.h"

#include "text/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <unordered_map>

namespace journal::storage {
namespace {

// A null cell, or one that does not begin with a number, throws StorageError instead of giving id
// 0.
RecordId idFrom(const SqlCell& value) {
    RecordId id = 0;
    if (!value || std::from_chars(value->data(), value->data() + value->size(), id).ec != std::errc())
        throw StorageError("the database holds a broken id");
    return id;
}

// A null column becomes an empty string.
std::string textFrom(const SqlValue& value) {
    return value.value_or(std::string());
}

std::string_view viewFrom(const SqlCell& value) {
    return value.value_or(std::string_view());
}

// A null or unparsable time throws, so a broken row stops the whole read instead of showing a
// made-up time.
DateTime dateTimeFrom(const SqlCell& value) {
    const auto parsed = value ? dateTimeFromIso(*value) : std::nullopt;
    if (!parsed)
        throw StorageError("the database holds a broken time");
    return *parsed;
}

Date dateFrom(const SqlValue& value) {
    const auto parsed = value ? dateFromIso(*value) : std::nullopt;
    if (!parsed)
        throw StorageError("the database holds a broken date");
    return *parsed;
}

// Every id is bound as its decimal text.
SqlValue idText(RecordId id) {
    return std::to_string(id);
}

std::string nowText() {
    return toIso(currentUtc());
}

// A column to sort by and, for text, the collation ru_text or ru_natural.
struct SortKey {
    std::string_view column;
    std::string_view collation = {};
};

// Rows with equal keys keep the order of their ids, so every list has one stable order.
// SQLite would call the ICU collator at every comparison of a sort; it sorts by the ICU sort key (the same order),
// made once a row, instead. PostgreSQL makes such keys itself for its ICU collations.
std::string orderBy(SqlDialect dialect, SortKey key, bool descending, std::string_view idColumn) {
    // For example, m.title with ru_text sorted descending gives ORDER BY ru_text_key(m.title) DESC
    // NULLS FIRST, m.id in SQLite, and m.title COLLATE ru_text in PostgreSQL.
    std::string expression(key.column);
    if (!key.collation.empty())
        expression = dialect == SqlDialect::Sqlite ? std::string(key.collation) + "_key(" + expression + ")"
                                                   : expression + " COLLATE " + std::string(key.collation);
    // Nulls come last when ascending and first when descending. The id tiebreak stays ascending
    // even in a descending sort.
    return " ORDER BY " + expression + (descending ? " DESC NULLS FIRST" : " ASC NULLS LAST") + ", " +
           std::string(idColumn);
}

// A column the search looks in: one of the rows listed, or one of the record that their column `via` names in
// `table`. Such a text repeats over many rows: it is folded once a record, not once a row.
struct Searched {
    std::string_view column;
    std::string_view via = {};
    std::string_view table = {};
};

// A WHERE clause that matches the folded search text as a substring of any of `columns`; adds its parameters.
std::string searchClause(const std::optional<std::string>& search, std::initializer_list<Searched> columns,
                         SqlParams& params) {
    // With no search there is no WHERE clause and no parameter.
    if (!search)
        return {};
    // The folded text is escaped for LIKE with a backslash. For example, a search for 50% becomes
    // the pattern %50\%%, which matches a literal percent sign.
    std::string pattern = "%";
    for (const char c : foldCase(*search)) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    std::string clause = " WHERE ";
    for (const Searched& searched : columns) {
        // Seven is the length of " WHERE ", so OR goes before every column except the first.
        if (clause.size() > 7)
            clause += " OR ";
        const std::string matches = "fold(" + std::string(searched.column) + ") LIKE ? ESCAPE '\\'";
        // A column of another table is matched through its ids. For example, {"title",
        // "m.workshop_id", "workshop"} becomes m.workshop_id IN (SELECT id FROM workshop WHERE
        // fold(title) LIKE ? ESCAPE '\').
        if (searched.via.empty())
            clause += matches;
        else
            clause += std::string(searched.via) + " IN (SELECT id FROM " + std::string(searched.table) + " WHERE " +
                      matches + ")";
        // Each column binds one parameter with the same pattern, in the order the placeholders
        // appear.
        params.emplace_back(pattern);
    }
    return clause;
}

// Text columns sort with ru_text, the inventory with ru_natural, and times by their stored column.
// Id sorts by the id alone, which orderBy then repeats as the tiebreak.
SortKey machineSortKey(MachineColumn column) {
    switch (column) {
    case MachineColumn::Title:
        return {"m.title", "ru_text"};
    case MachineColumn::Description:
        return {"m.description", "ru_text"};
    case MachineColumn::Inventory:
        return {"m.inventory", "ru_natural"};
    case MachineColumn::WorkshopTitle:
        return {"w.title", "ru_text"};
    case MachineColumn::Created:
        return {"m.at_create"};
    case MachineColumn::Updated:
        return {"m.at_update"};
    case MachineColumn::Id:
        break;
    }
    return {"m.id"};
}

SortKey workshopSortKey(WorkshopColumn column) {
    switch (column) {
    case WorkshopColumn::Title:
        return {"title", "ru_text"};
    case WorkshopColumn::Description:
        return {"description", "ru_text"};
    case WorkshopColumn::Constructed:
        return {"at_construct"};
    case WorkshopColumn::Created:
        return {"at_create"};
    case WorkshopColumn::Updated:
        return {"at_update"};
    case WorkshopColumn::Id:
        break;
    }
    return {"id"};
}

SortKey repairmanSortKey(RepairmanColumn column) {
    switch (column) {
    case RepairmanColumn::Surname:
        return {"surname", "ru_text"};
    case RepairmanColumn::Name:
        return {"name", "ru_text"};
    case RepairmanColumn::Patronymic:
        return {"patronymic", "ru_text"};
    case RepairmanColumn::Profession:
        return {"profession", "ru_text"};
    case RepairmanColumn::Created:
        return {"at_create"};
    case RepairmanColumn::Updated:
        return {"at_update"};
    case RepairmanColumn::Id:
        break;
    }
    return {"id"};
}

SqlParams serviceParams(const ServiceInput& input) {
    // The values follow the placeholders of the INSERT and UPDATE below: machine, description,
    // start, finish. An open service binds a null finish.
    return {idText(input.machineId), input.description, toIso(input.start),
            input.finish ? SqlValue(toIso(*input.finish)) : std::nullopt};
}

} // namespace

bool JournalStore::exists(std::string_view sql, RecordId id) {
    // True when the statement, bound with the id as its only parameter, returns any row.
    return !sql_.query(sql, {idText(id)}).empty();
}

template <typename Add>
RecordId JournalStore::recordedAddition(RecordKind kind, Add add) {
    // Without an origin the addition runs unrecorded. With one, the RecordedChange is made before
    // the insert and finished with the new id after it.
    if (!origin_)
        return add();
    RecordedChange recording(sql_, *origin_, kind, std::nullopt);
    const RecordId id = add();
    recording.finish(id);
    return id;
}

template <typename Change>
auto JournalStore::recordedChange(RecordKind kind, RecordId id, Change change) {
    if (!origin_)
        return change();
    // The recording is set up before the change runs and finished with the same id after it. If
    // the change throws, finish is not reached.
    RecordedChange recording(sql_, *origin_, kind, id);
    const auto result = change();
    recording.finish(id);
    return result;
}

RemoveResult JournalStore::remove(std::string_view table, std::string_view usedBy, RecordId id) {
    const std::string tableName(table);
    // A missing record gives NotFound before any reference check. A record still found by usedBy's
    // query gives InUse and is left in place.
    if (!exists("SELECT 1 FROM " + tableName + " WHERE id = ?", id))
        return RemoveResult::NotFound;
    if (exists(usedBy, id))
        return RemoveResult::InUse;
    sql_.query("DELETE FROM " + tableName + " WHERE id = ?", {idText(id)});
    return RemoveResult::Removed;
}

namespace {

// Every record's crew, read in one statement rather than one a record, in order from the index of crews.
class Crews {
public:
    // `where` picks the records whose crews are read.
    explicit Crews(SqlConnection& sql, std::string_view where = {}) {
        // Rows come ordered by service and position, so each service's crew is one contiguous run
        // in repairmen_, and starts_ stays sorted by service id.
        sql.visitIntegerRows("SELECT service_id, repairman_id FROM service_repairman " + std::string(where) +
                                 " ORDER BY service_id, position",
                             {}, [this](std::span<const long long> row) {
                                 // A new run starts whenever the service id changes. For example,
                                 // rows (7,2), (7,5), (9,1) give starts_ {(7,0), (9,2)} and
                                 // repairmen_ {2, 5, 1}.
                                 if (starts_.empty() || starts_.back().first != row[0])
                                     starts_.emplace_back(row[0], repairmen_.size());
                                 repairmen_.push_back(row[1]);
                             });
    }

    // Records are mostly asked for in the order of their numbers: the one after the last found is tried first.
    std::span<const RecordId> of(RecordId serviceId) {
        // next_ may equal starts_.size(). That gives end, and the binary search below takes over.
        auto found = starts_.begin() + static_cast<std::ptrdiff_t>(next_);
        if (found == starts_.end() || found->first != serviceId)
            found = std::lower_bound(starts_.begin(), starts_.end(), std::pair(serviceId, std::size_t(0)));
        if (found == starts_.end() || found->first != serviceId)
            return {};
        next_ = static_cast<std::size_t>(found - starts_.begin()) + 1;
        // A run ends where the next service's run begins, or at the end of repairmen_. In the
        // example above, of(7) spans positions 0 to 2 and gives {2, 5}.
        const std::size_t end = found + 1 == starts_.end() ? repairmen_.size() : (found + 1)->second;
        // The span points into repairmen_ and stays valid only while this Crews object lives.
        return std::span(repairmen_).subspan(found->second, end - found->second);
    }

private:
    std::vector<std::pair<RecordId, std::size_t>> starts_; // by service id: where its crew begins in repairmen_
    std::vector<RecordId> repairmen_;
    std::size_t next_ = 0;
};

// The titles of every machine and its workshop, read once rather than joined to each record.
class MachineTitles {
public:
    struct Titles {
        std::string machine;
        std::string workshop;
    };

    explicit MachineTitles(SqlConnection& sql) {
        sql.visitRows(
            "SELECT m.id, m.title, w.title FROM machine m JOIN workshop w ON w.id = m.workshop_id ORDER BY m.id", {},
            [this](std::span<const SqlCell> row) {
                // Rows come ordered by id, which keeps ids_ ascending for the binary search in of.
                ids_.push_back(idFrom(row[0]));
                titles_.push_back({std::string(viewFrom(row[1])), std::string(viewFrom(row[2]))});
            });
    }

    const Titles& of(RecordId machineId) const {
        const auto found = std::lower_bound(ids_.begin(), ids_.end(), machineId);
        if (found == ids_.end() || *found != machineId)
            throw StorageError("the database holds a record of a machine it lacks");
        return titles_[static_cast<std::size_t>(found - ids_.begin())];
    }

private:
    std::vector<RecordId> ids_; // ascending
    std::vector<Titles> titles_;
};

} // namespace

namespace {

constexpr std::string_view serviceColumns =
    "SELECT s.id, s.machine_id, s.description, s.start_at, s.finish_at FROM service s ";

// Visits rows of serviceColumns as the journal's rows.
class ServiceRows {
public:
    ServiceRows(Crews& crews, const MachineTitles& titles)
        : crews_(crews)
        , titles_(titles) {}

    // service_ is one object reused for every row, and its fields are overwritten each time, so
    // the visitor must copy whatever it keeps.
    void visit(std::span<const SqlCell> row, const std::function<void(const ServiceRow&)>& visit) {
        service_.id = idFrom(row[0]);
        const MachineTitles::Titles& machine = titles_.of(idFrom(row[1]));
        service_.machineTitle = machine.machine;
        service_.workshopTitle = machine.workshop;
        service_.description = viewFrom(row[2]);
        service_.start = dateTimeFrom(row[3]);
        // A null finish leaves the service open.
        service_.finish = row[4] ? std::optional(dateTimeFrom(row[4])) : std::nullopt;
        service_.repairmanIds = crews_.of(service_.id);
        visit(service_);
    }

private:
    Crews& crews_;
    const MachineTitles& titles_;
    ServiceRow service_;
};

} // namespace

void JournalStore::visitServices(bool descending, const std::function<void(const ServiceRow&)>& visit) {
    // The crews and titles are read whole first, then the services stream past in id order. When
    // descending, Crews::of's guess of the next entry misses, so each lookup becomes a binary
    // search.
    Crews crews(sql_);
    const MachineTitles titles(sql_);
    ServiceRows rows(crews, titles);
    sql_.visitRows(std::string(serviceColumns) + "ORDER BY s.id" + (descending ? " DESC" : ""), {},
                   [&](std::span<const SqlCell> row) { rows.visit(row, visit); });
}

void JournalStore::visitServices(std::span<const RecordId> ids, const std::function<void(const ServiceRow&)>& visit) {
    // Ids are numbers, written into the statement: a long list would outgrow the parameters an engine binds.
    constexpr std::size_t idsAStatement = 1000;
    // Titles are read once for all batches; crews are read per batch, only for that batch's ids.
    const MachineTitles titles(sql_);
    // Ids go in batches of up to 1000. For example, 2500 ids run three statements, of 1000, 1000
    // and 500 ids.
    for (std::size_t first = 0; first < ids.size(); first += idsAStatement) {
        std::string list;
        for (const RecordId id : ids.subspan(first, std::min(idsAStatement, ids.size() - first)))
            list += (list.empty() ? "" : ",") + std::to_string(id);
        Crews crews(sql_, "WHERE service_id IN (" + list + ")");
        ServiceRows rows(crews, titles);
        // Within a batch, rows come back sorted by id whatever order the ids were given in. An id
        // with no service yields no row.
        sql_.visitRows(std::string(serviceColumns) + "WHERE s.id IN (" + list + ") ORDER BY s.id", {},
                       [&](std::span<const SqlCell> row) { rows.visit(row, visit); });
    }
}

std::optional<std::vector<RecordId>> JournalStore::changedServices(std::string_view since) {
    // Finds the one step whose previous equals since; none, or more than one, gives nullopt.
    const auto steps = sql_.query("SELECT seq FROM journal_step WHERE previous = ?", {std::string(since)});
    if (steps.size() != 1)
        return std::nullopt;
    const SqlParams first{steps.front().at(0)};
    // If that step, or any later one, has a nonzero whole, no list is given either.
    if (!sql_.query("SELECT 1 FROM journal_step WHERE seq >= ? AND whole <> 0 LIMIT 1", first).empty())
        return std::nullopt;
    std::vector<RecordId> ids;
    // Otherwise the result is every service changed in that step or later, each listed once, in
    // ascending order.
    sql_.visitIntegerRows("SELECT DISTINCT service_id FROM journal_changed WHERE seq >= ? ORDER BY service_id", first,
                          [&](std::span<const long long> row) { ids.push_back(row[0]); });
    return ids;
}

namespace {

// Reads the state token in a statement that names every column the journal shows, though it reads no row of them: a
// database that could not give the journal (a table gone, a column renamed) gives no state either, so nothing kept
// is sent in its stead.
std::string journalStateStatement() {
    std::string columns, tables;
    for (const JournalColumn& column : journalColumns)
        columns += (columns.empty() ? "" : ", ") + std::string(column.sources);
    for (const JournalTable& table : journalTables)
        tables += (tables.empty() ? "" : ", ") + std::string(table.name) + " " + std::string(table.alias);
    // The second column is the latest history number, which is null while the history is empty.
    return "SELECT token, (SELECT MAX(number) FROM history) FROM journal_state WHERE NOT EXISTS (SELECT " + columns +
           " FROM " + tables + " WHERE 1 = 0)";
}

} // namespace

std::optional<JournalStore::JournalState> JournalStore::journalState() {
    // The statement is built once, on the first call, from the constant lists of journal columns
    // and tables.
    static const std::string statement = journalStateStatement();
    const auto rows = sql_.query(statement);
    // No state row, several rows, or a null token all give nullopt.
    if (rows.size() != 1 || !rows.front().at(0))
        return std::nullopt;
    // An empty history counts as number 0.
    return JournalState{*rows.front().at(0), std::stoll(rows.front().at(1).value_or("0"))};
}

std::optional<Service> JournalStore::service(RecordId id) {
    // A single service is read with a join for its titles instead of the cached tables that the
    // journal's visits use.
    auto rows = sql_.query("SELECT s.machine_id, m.title, w.title, s.description, s.start_at, s.finish_at"
                           " FROM service s JOIN machine m ON m.id = s.machine_id"
                           " JOIN workshop w ON w.id = m.workshop_id WHERE s.id = ?",
                           {idText(id)});
    if (rows.empty())
        return std::nullopt;
    SqlRow& row = rows.front();
    Service service;
    service.id = id;
    service.machineId = idFrom(row[0]);
    service.machineTitle = textFrom(row[1]);
    service.workshopTitle = textFrom(row[2]);
    service.description = textFrom(row[3]);
    service.start = dateTimeFrom(row[4]);
    if (row[5])
        service.finish = dateTimeFrom(row[5]);
    // The crew is read in position order, the order in which it was stored.
    for (const SqlRow& crew :
         sql_.query("SELECT repairman_id FROM service_repairman WHERE service_id = ? ORDER BY position", {idText(id)}))
        service.repairmanIds.push_back(idFrom(crew[0]));
    return service;
}

// serviceIds[i] must be the id of services[i]. All crew rows go in one multi-row INSERT, three
// parameters a row, with positions counting from 0 within each service. For example, service 12
// with crew {4, 9} gives the rows (12,4,0) and (12,9,1).
void JournalStore::storeCrews(std::span<const RecordId> serviceIds, std::span<const ServiceInput> services) {
    SqlParams params;
    for (std::size_t i = 0; i < services.size(); ++i) {
        int position = 0;
        for (const RecordId repairmanId : services[i].repairmanIds)
            params.insert(params.end(), {idText(serviceIds[i]), idText(repairmanId), std::to_string(position++)});
    }
    // A batch with no crew at all issues no statement.
    if (!params.empty())
        sql_.query("INSERT INTO service_repairman (service_id, repairman_id, position) VALUES " +
                       commaSeparated("(?, ?, ?)", params.size() / 3),
                   params);
}

RecordId JournalStore::addService(const ServiceInput& input) {
    // The span covers just this input, so front() is its only id.
    return addServices({&input, 1}).front();
}

std::vector<RecordId> JournalStore::addServices(std::span<const ServiceInput> inputs) {
    std::vector<RecordId> ids;
    if (inputs.empty())
        return ids;
    SqlParams params;
    for (const ServiceInput& input : inputs) {
        const SqlParams row = serviceParams(input);
        params.insert(params.end(), row.begin(), row.end());
    }
    // One INSERT covers the whole batch, four parameters a row, in the order serviceParams gives.
    for (const SqlRow& row : sql_.query("INSERT INTO service (machine_id, description, start_at, finish_at) VALUES " +
                                            commaSeparated("(?, ?, ?, ?)", inputs.size()) + " RETURNING id",
                                        params))
        ids.push_back(idFrom(row.at(0)));
    // Both engines number the rows in the order given, but may return them in another.
    std::ranges::sort(ids);
    // After sorting, ids[i] belongs to inputs[i], as storeCrews requires.
    storeCrews(ids, inputs);
    // With an origin, the whole batch is recorded at once, after its crews are stored.
    if (origin_)
        recordAdditions(sql_, *origin_, RecordKind::Service, ids);
    return ids;
}

bool JournalStore::updateService(RecordId id, const ServiceInput& input) {
    return recordedChange(RecordKind::Service, id, [&] {
        SqlParams params = serviceParams(input);
        params.push_back(idText(id));
        // An id with no service updates nothing and returns false, leaving the crew rows
        // untouched.
        if (sql_.query("UPDATE service SET machine_id = ?, description = ?, start_at = ?, finish_at = ? WHERE id = ?"
                       " RETURNING id",
                       params)
                .empty())
            return false;
        // The crew is replaced whole: the old rows are deleted and the new ones are inserted with
        // fresh positions.
        sql_.query("DELETE FROM service_repairman WHERE service_id = ?", {idText(id)});
        storeCrews({&id, 1}, {&input, 1});
        return true;
    });
}

std::vector<bool> JournalStore::haveSameServices(std::span<const ServiceInput> inputs) {
    // Reports, for each input, whether a service already has the same machine, start and
    // description; the finish and the crew are not compared.
    std::vector<bool> same(inputs.size(), false);
    if (inputs.empty())
        return same;
    SqlParams params;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Each VALUES row carries its input's index first, so a returned column1 names the input
        // that has a match. The casts give the index and the machine id integer types so that they
        // compare with stored ids. Both engines name VALUES columns column1 to column4.
        params.insert(params.end(),
                      {std::to_string(i), idText(inputs[i].machineId), toIso(inputs[i].start), inputs[i].description});
    }
    // Each row asked about looked up by its machine: as EXISTS, PostgreSQL would rather read the whole journal into a
    // hash table, at every batch.
    sql_.visitIntegerRows("SELECT v.column1 FROM (VALUES " +
                              commaSeparated("(CAST(? AS BIGINT), CAST(? AS BIGINT), ?, ?)", inputs.size()) +
                              ") v WHERE (SELECT 1 FROM service s WHERE s.machine_id = v.column2"
                              " AND s.start_at = v.column3 AND s.description = v.column4 LIMIT 1) IS NOT NULL",
                          params, [&same](std::span<const long long> row) { same.at(row[0]) = true; });
    return same;
}

bool JournalStore::removeService(RecordId id) {
    return recordedChange(RecordKind::Service, id, [&] {
        // Returns false when no service had that id.
        return !sql_.query("DELETE FROM service WHERE id = ? RETURNING id", {idText(id)}).empty();
    });
}

void JournalStore::visitMachines(SortOrder<MachineColumn> order, const std::optional<std::string>& search,
                                 const std::function<void(const MachineRow&)>& visit) {
    SqlParams params;
    // Machines match on their title, description or inventory, or on their workshop's title
    // through a subquery.
    const std::string where = searchClause(
        search, {{"m.title"}, {"m.description"}, {"m.inventory"}, {"title", "m.workshop_id", "workshop"}}, params);
    // One row object is reused for every visit, so the visitor must copy what it keeps.
    MachineRow machine;
    sql_.visitRows("SELECT m.id, m.title, m.description, m.inventory, m.workshop_id, w.title,"
                   " m.at_create, m.at_update FROM machine m JOIN workshop w ON w.id = m.workshop_id" +
                       where + orderBy(sql_.dialect(), machineSortKey(order.column), order.descending, "m.id"),
                   params, [&](std::span<const SqlCell> row) {
                       machine.id = idFrom(row[0]);
                       machine.title = viewFrom(row[1]);
                       machine.description = viewFrom(row[2]);
                       machine.inventory = viewFrom(row[3]);
                       machine.workshopId = idFrom(row[4]);
                       machine.workshopTitle = viewFrom(row[5]);
                       machine.created = dateTimeFrom(row[6]);
                       machine.updated = dateTimeFrom(row[7]);
                       visit(machine);
                   });
}

std::vector<Machine> JournalStore::machines(SortOrder<MachineColumn> order, const std::optional<std::string>& search) {
    std::vector<Machine> machines;
    // Copies every field of each visited row into a Machine of its own, in the order visitMachines
    // gives.
    visitMachines(order, search, [&machines](const MachineRow& row) {
        Machine& machine = machines.emplace_back();
        machine.id = row.id;
        machine.title = row.title;
        machine.description = row.description;
        machine.inventory = row.inventory;
        machine.workshopId = row.workshopId;
        machine.workshopTitle = row.workshopTitle;
        machine.created = row.created;
        machine.updated = row.updated;
    });
    return machines;
}

bool JournalStore::hasMachine(RecordId id) {
    return exists("SELECT 1 FROM machine WHERE id = ?", id);
}

RecordId JournalStore::addMachine(const MachineInput& input) {
    return recordedAddition(RecordKind::Machine, [&] {
        // The creation and update times start out equal, both the current UTC time as ISO text.
        const std::string now = nowText();
        const auto rows =
            sql_.query("INSERT INTO machine (title, description, inventory, workshop_id, at_create, at_update)"
                       " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                       {input.title, input.description, input.inventory, idText(input.workshopId), now, now});
        // RETURNING gives the new id in the first cell of the only row.
        return idFrom(rows.at(0).at(0));
    });
}

bool JournalStore::updateMachine(RecordId id, const MachineInput& input) {
    return recordedChange(RecordKind::Machine, id, [&] {
        // Sets at_update to now and leaves at_create alone. If no row has that id, the result is
        // false.
        return !sql_.query(
                        "UPDATE machine SET title = ?, description = ?, inventory = ?, workshop_id = ?, at_update = ?"
                        " WHERE id = ? RETURNING id",
                        {input.title, input.description, input.inventory, idText(input.workshopId), nowText(),
                         idText(id)})
                    .empty();
    });
}

RemoveResult JournalStore::removeMachine(RecordId id) {
    // A machine named by any service gives InUse and stays.
    return recordedChange(RecordKind::Machine, id,
                          [&] { return remove("machine", "SELECT 1 FROM service WHERE machine_id = ? LIMIT 1", id); });
}

std::vector<Workshop> JournalStore::workshops(SortOrder<WorkshopColumn> order,
                                              const std::optional<std::string>& search) {
    SqlParams params;
    // Workshops are searched by title and description only.
    const std::string where = searchClause(search, {{"title"}, {"description"}}, params);
    auto rows = sql_.query("SELECT id, title, description, at_construct, at_create, at_update FROM workshop" + where +
                               orderBy(sql_.dialect(), workshopSortKey(order.column), order.descending, "id"),
                           params);
    std::vector<Workshop> workshops;
    workshops.reserve(rows.size());
    for (SqlRow& row : rows) {
        Workshop& workshop = workshops.emplace_back();
        workshop.id = idFrom(row[0]);
        workshop.title = textFrom(row[1]);
        workshop.description = textFrom(row[2]);
        // at_construct holds a date without a time; a broken one throws.
        workshop.constructed = dateFrom(row[3]);
        workshop.created = dateTimeFrom(row[4]);
        workshop.updated = dateTimeFrom(row[5]);
    }
    return workshops;
}

bool JournalStore::hasWorkshop(RecordId id) {
    return exists("SELECT 1 FROM workshop WHERE id = ?", id);
}

RecordId JournalStore::addWorkshop(const WorkshopInput& input) {
    return recordedAddition(RecordKind::Workshop, [&] {
        const std::string now = nowText();
        const auto rows = sql_.query("INSERT INTO workshop (title, description, at_construct, at_create, at_update)"
                                     " VALUES (?, ?, ?, ?, ?) RETURNING id",
                                     {input.title, input.description, toIso(input.constructed), now, now});
        return idFrom(rows.at(0).at(0));
    });
}

bool JournalStore::updateWorkshop(RecordId id, const WorkshopInput& input) {
    return recordedChange(RecordKind::Workshop, id, [&] {
        return !sql_.query("UPDATE workshop SET title = ?, description = ?, at_construct = ?, at_update = ?"
                           " WHERE id = ? RETURNING id",
                           {input.title, input.description, toIso(input.constructed), nowText(), idText(id)})
                    .empty();
    });
}

RemoveResult JournalStore::removeWorkshop(RecordId id) {
    return recordedChange(RecordKind::Workshop, id, [&] {
        // A workshop that still holds a machine gives InUse.
        return remove("workshop", "SELECT 1 FROM machine WHERE workshop_id = ? LIMIT 1", id);
    });
}

std::vector<Repairman> JournalStore::repairmen(SortOrder<RepairmanColumn> order,
                                               const std::optional<std::string>& search) {
    SqlParams params;
    // Repairmen are searched by each part of the name and by profession.
    const std::string where = searchClause(search, {{"surname"}, {"name"}, {"patronymic"}, {"profession"}}, params);
    auto rows = sql_.query("SELECT id, surname, name, patronymic, profession, at_create, at_update FROM repairman" +
                               where + orderBy(sql_.dialect(), repairmanSortKey(order.column), order.descending, "id"),
                           params);
    std::vector<Repairman> repairmen;
    repairmen.reserve(rows.size());
    for (SqlRow& row : rows) {
        Repairman& repairman = repairmen.emplace_back();
        repairman.id = idFrom(row[0]);
        repairman.surname = textFrom(row[1]);
        repairman.name = textFrom(row[2]);
        repairman.patronymic = textFrom(row[3]);
        repairman.profession = textFrom(row[4]);
        repairman.created = dateTimeFrom(row[5]);
        repairman.updated = dateTimeFrom(row[6]);
    }
    return repairmen;
}

bool JournalStore::hasRepairman(RecordId id) {
    return exists("SELECT 1 FROM repairman WHERE id = ?", id);
}

RecordId JournalStore::addRepairman(const RepairmanInput& input) {
    return recordedAddition(RecordKind::Repairman, [&] {
        const std::string now = nowText();
        const auto rows =
            sql_.query("INSERT INTO repairman (surname, name, patronymic, profession, at_create, at_update)"
                       " VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                       {input.surname, input.name, input.patronymic, input.profession, now, now});
        return idFrom(rows.at(0).at(0));
    });
}

bool JournalStore::updateRepairman(RecordId id, const RepairmanInput& input) {
    return recordedChange(RecordKind::Repairman, id, [&] {
        return !sql_.query("UPDATE repairman SET surname = ?, name = ?, patronymic = ?, profession = ?, at_update = ?"
                           " WHERE id = ? RETURNING id",
                           {input.surname, input.name, input.patronymic, input.profession, nowText(), idText(id)})
                    .empty();
    });
}

RemoveResult JournalStore::removeRepairman(RecordId id) {
    return recordedChange(RecordKind::Repairman, id, [&] {
        // A repairman who is in any crew gives InUse.
        return remove("repairman", "SELECT 1 FROM service_repairman WHERE repairman_id = ? LIMIT 1", id);
    });
}

} // namespace journal::storage
