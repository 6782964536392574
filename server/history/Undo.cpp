/*
 * Takes back one history entry by writing the record's earlier state into its table. undoChange
 * looks up the entry and refuses kinds and commands it cannot reverse. It also refuses a change
 * that a still-standing later change of the same record follows. It then wraps the table work in a
 * RecordedChange so the undo enters the history itself. Reverter does that work: it removes an
 * added record unless something refers to it, writes content back over or in place of a record, or
 * puts back one crew row. Each refusal throws UndoRefused with a Russian message led by the
 * change's number and description.
 */
#include "history/Undo.h"

#include "history/ChangeText.h"
#include "history/HistoryLog.h"
#include "storage/RecordedChange.h"

#include <nlohmann/json.hpp>
#include <set>

namespace journal::history {
namespace {

using Json = nlohmann::json;
using storage::RecordId;
using storage::RecordKind;
using storage::SqlConnection;
using storage::SqlParams;
using storage::SqlValue;

std::string idText(RecordId id) {
    return std::to_string(id);
}

// JSON null becomes SQL NULL and a string goes in unquoted; anything else goes in as its JSON
// text, e.g. 7 as "7" and true as "true".
SqlValue valueOf(const Json& value) {
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

Json contentOf(const std::optional<std::string>& text) {
    // Parsing without exceptions gives a discarded value on bad text and a null Json when there is
    // no text; neither is an object, so both are refused.
    Json json = text ? Json::parse(*text, nullptr, false) : Json();
    if (!json.is_object())
        throw storage::StorageError("the history holds a broken content");
    return json;
}

// `query` must hold exactly one placeholder, bound to `id`; only the first column of the first row
// counts, and NULL there gives nullopt.
std::optional<RecordId> firstId(SqlConnection& sql, const std::string& query, RecordId id) {
    const auto rows = sql.query(query, {idText(id)});
    if (rows.empty() || !rows.front().at(0))
        return std::nullopt;
    return std::stoll(*rows.front().at(0));
}

bool exists(SqlConnection& sql, RecordKind kind, RecordId id) {
    return firstId(sql, "SELECT id FROM " + std::string(storage::tableOf(kind)) + " WHERE id = ?", id).has_value();
}

std::string changeNamed(SqlConnection& sql, RecordKind kind, RecordId id, std::string_view prefix) {
    const auto change = latestChange(sql, storage::kindName(kind), id);
    // With prefix ", " and latest change 12 this gives ", изменением №12"; with no history of the
    // record, an empty string.
    return change ? std::string(prefix) + "изменением №" + std::to_string(*change) : std::string();
}

// What refers to a record of each kind: the record that would be left naming nothing if it went.
struct Reference {
    // The kind of the record about to be removed; `from` is the kind whose records may still point
    // at it.
    RecordKind kind;
    RecordKind from;
    std::string_view query;  // the id of a record `from` that refers to record ?
    std::string_view phrase; // {id} of the record, {from} of the one referring
};

// Only these three links are checked before an added record is deleted. E.g. removing workshop 3
// while machine 9 has workshop_id 3 refuses with "в цехе №3 числится оборудование №9".
constexpr Reference references[] = {
    {RecordKind::Machine, RecordKind::Service, "SELECT MIN(id) FROM service WHERE machine_id = ?",
     "оборудование №{id} указано в записи журнала №{from}"},
    {RecordKind::Workshop, RecordKind::Machine, "SELECT MIN(id) FROM machine WHERE workshop_id = ?",
     "в цехе №{id} числится оборудование №{from}"},
    {RecordKind::Repairman, RecordKind::Service, "SELECT MIN(service_id) FROM service_repairman WHERE repairman_id = ?",
     "работник №{id} указан в бригаде записи журнала №{from}"},
};

std::string filled(std::string_view phrase, RecordId id, RecordId from) {
    std::string text(phrase);
    // Only the first occurrence of each placeholder is replaced; every phrase above holds each
    // once.
    text.replace(text.find("{id}"), 4, idText(id));
    text.replace(text.find("{from}"), 6, idText(from));
    return text;
}

class Reverter {
public:
    Reverter(SqlConnection& sql, const HistoryEntry& entry)
        : sql_(sql)
        , entry_(entry)
        , refusal_("Изменение №" + std::to_string(entry.number) + " (" + whatHappened(entry) + ") отменить нельзя: ") {}

    // Throwing means no statement after a refusal runs, and checks placed before a write leave the
    // tables untouched.
    [[noreturn]] void refuse(const std::string& reason) const { throw UndoRefused(refusal_ + reason + "."); }

    // A record the content refers to must be there to refer to again.
    void requireExists(RecordKind kind, RecordId id) const {
        if (exists(sql_, kind, id))
            return;
        // What the history says of the deletion, e.g. "удалено оборудование №5", told the other way round.
        HistoryEntry deletion;
        // A made-up entry with only `before` set, and no `after`, is worded by whatHappened as a
        // deletion of that record.
        deletion.kind = storage::kindName(kind);
        deletion.recordId = id;
        deletion.before = "{}";
        // The latest change of the missing record is named as the one to undo first, e.g. "сначала
        // отмените изменение №15".
        const auto change = latestChange(sql_, deletion.kind, id);
        refuse("после него " + whatHappened(deletion) +
               (change ? " изменением №" + std::to_string(*change) + "; сначала отмените изменение №" +
                             std::to_string(*change)
                       : std::string()));
    }

    void removeAdded(RecordKind kind, RecordId id) const {
        // All references are checked before any delete, so a refusal leaves the record and its
        // crew in place.
        for (const Reference& reference : references) {
            if (reference.kind != kind)
                continue;
            if (const auto from = firstId(sql_, std::string(reference.query), id))
                refuse(filled(reference.phrase, id, *from) + changeNamed(sql_, reference.from, *from, ", ") +
                       ": сначала отмените или измените его");
        }
        // Crew rows go before the service row, so no service_repairman row is left naming a
        // deleted service.
        if (kind == RecordKind::Service)
            sql_.query("DELETE FROM service_repairman WHERE service_id = ?", {idText(id)});
        sql_.query("DELETE FROM " + std::string(storage::tableOf(kind)) + " WHERE id = ?", {idText(id)});
    }

    // Writes the content back: over the record where it still is, under its old id where it was deleted.
    void restore(RecordKind kind, RecordId id, const Json& content) const {
        // A journal entry needs its machine and every crew member, and a machine needs its
        // workshop; all are checked before any write.
        if (kind == RecordKind::Service) {
            requireExists(RecordKind::Machine, content.at("machine_id").get<RecordId>());
            for (const Json& member : content.at("crew"))
                requireExists(RecordKind::Repairman, member.at("id").get<RecordId>());
        }
        if (kind == RecordKind::Machine)
            requireExists(RecordKind::Workshop, content.at("workshop_id").get<RecordId>());
        const std::string table(storage::tableOf(kind));
        // The parameter order follows storedColumns, with id appended last to fit both "WHERE id =
        // ?" and the trailing id column of the INSERT.
        const auto columns = storage::storedColumns(kind);
        SqlParams params;
        for (const std::string_view column : columns)
            params.push_back(valueOf(content.at(std::string(column))));
        params.push_back(idText(id));
        std::string statement;
        // With columns {name, workshop_id} this is "UPDATE table SET name = ?, workshop_id = ?
        // WHERE id = ?", or "INSERT INTO table (name, workshop_id, id) VALUES (?, ?, ?)" when the
        // row is gone.
        if (exists(sql_, kind, id)) {
            statement = "UPDATE " + table + " SET ";
            for (std::size_t i = 0; i < columns.size(); ++i)
                statement += (i == 0 ? "" : ", ") + std::string(columns[i]) + " = ?";
            statement += " WHERE id = ?";
        } else {
            std::string names;
            for (const std::string_view column : columns)
                names += std::string(column) + ", ";
            statement = "INSERT INTO " + table + " (" + names + "id) VALUES (" +
                        storage::commaSeparated("?", columns.size() + 1) + ")";
        }
        sql_.query(statement, params);
        if (kind != RecordKind::Service)
            return;
        // The crew is replaced whole: old rows removed, then the content's members inserted with
        // positions 0, 1, 2… in array order.
        sql_.query("DELETE FROM service_repairman WHERE service_id = ?", {idText(id)});
        int position = 0;
        for (const Json& member : content.at("crew"))
            sql_.query("INSERT INTO service_repairman (service_id, repairman_id, position) VALUES (?, ?, ?)",
                       {idText(id), valueOf(member.at("id")), std::to_string(position++)});
    }

    // A row of a crew changed beside the server, put back as it was.
    void revertCrewRow() const {
        // With no `before`, the row was added, so it is deleted by the service and repairman pair
        // that `after` holds.
        if (!entry_.before) {
            const Json added = contentOf(entry_.after);
            sql_.query("DELETE FROM service_repairman WHERE service_id = ? AND repairman_id = ?",
                       {valueOf(added.at("service_id")), valueOf(added.at("repairman_id"))});
            return;
        }
        const Json row = contentOf(entry_.before);
        // The old row may only come back if both the journal entry and the worker it names still
        // exist.
        requireExists(RecordKind::Service, row.at("service_id").get<RecordId>());
        requireExists(RecordKind::Repairman, row.at("repairman_id").get<RecordId>());
        if (entry_.after) {
            const Json changed = contentOf(entry_.after);
            // For an edit, the row as changed is removed first, so the old pair does not stand
            // beside the new one.
            sql_.query("DELETE FROM service_repairman WHERE service_id = ? AND repairman_id = ?",
                       {valueOf(changed.at("service_id")), valueOf(changed.at("repairman_id"))});
        }
        sql_.query("INSERT INTO service_repairman (service_id, repairman_id, position) VALUES (?, ?, ?)",
                   {valueOf(row.at("service_id")), valueOf(row.at("repairman_id")), valueOf(row.at("position"))});
    }

private:
    SqlConnection& sql_;
    // A reference: the Reverter must not outlive the entry it was built from; in undoChange both
    // live in the same scope.
    const HistoryEntry& entry_;
    std::string refusal_;
};

// The first later change of the record that still stands: a change undone since, together with its undo, left the
// record as it was, so that changes are undone one after the other, the latest first.
std::optional<long long> laterChange(SqlConnection& sql, const HistoryEntry& entry) {
    std::vector<std::pair<long long, std::optional<long long>>> later; // number, the change it undoes
    sql.visitRows("SELECT number, undoes FROM history WHERE kind = ? AND record_id = ? AND number > ? ORDER BY number",
                  {entry.kind, idText(entry.recordId), std::to_string(entry.number)},
                  [&later](std::span<const storage::SqlCell> row) {
                      later.emplace_back(std::stoll(std::string(row[0].value_or("0"))),
                                         row[1] ? std::optional(std::stoll(std::string(*row[1]))) : std::nullopt);
                  });
    std::set<long long> standing;
    // E.g. later changes 13, 14 (undoes 13) and 15: 13 goes in, 14 erases 13 and is skipped, 15
    // goes in, giving 15. An undo of this entry finds nothing to erase and so stands.
    for (const auto& [number, undoes] : later) {
        if (undoes && standing.erase(*undoes) == 1)
            continue;
        standing.insert(number);
    }
    // The smallest standing number is the earliest later change still in effect.
    return standing.empty() ? std::nullopt : std::optional(*standing.begin());
}

} // namespace

std::string undoChange(SqlConnection& sql, long long number) {
    const auto entry = historyEntry(sql, number);
    if (!entry)
        throw UndoRefused("Изменения №" + std::to_string(number) + " в истории нет.");
    const Reverter reverter(sql, *entry);
    const auto kind = storage::kindNamed(entry->kind);
    // Unknown kinds, the history's own pruning and "direct_truncate" entries are refused before
    // any later-change check.
    if (!kind || entry->command == pruneCommand || entry->command == "direct_truncate")
        reverter.refuse("такое изменение не отменяется");
    if (const auto later = laterChange(sql, *entry)) {
        const auto laterEntry = historyEntry(sql, *later);
        const std::string laterNumber = std::to_string(*later);
        // When the first standing later change is the undo of this one, the message says it is
        // already undone rather than asking to undo it.
        if (laterEntry->undoes == number)
            reverter.refuse("оно уже отменено изменением №" + laterNumber);
        reverter.refuse("после него запись изменена ещё раз изменением №" + laterNumber + " (" +
                        whatHappened(*laterEntry) + "); сначала отмените изменение №" + laterNumber);
    }
    // The recording is opened before any table write and finished only after the revert succeeds;
    // a refusal in between skips finish().
    storage::RecordedChange recording(sql, {{}, "undo", number}, *kind, entry->recordId);
    // A "direct_crew" entry reverts one crew row; otherwise an entry without `before` was an
    // addition and is removed, and any other has its earlier content written back.
    if (entry->command == "direct_crew")
        reverter.revertCrewRow();
    else if (!entry->before)
        reverter.removeAdded(*kind, entry->recordId);
    else
        reverter.restore(*kind, entry->recordId, contentOf(entry->before));
    recording.finish(entry->recordId);
    return "изменение №" + std::to_string(number) + " (" + whatHappened(*entry) + ")";
}

} // namespace journal::history
