/*
 * Decides whether an edit based on an earlier state would overwrite someone else's change, and
 * words the refusal. latestChangeNumber gives the number an answer is based on; laterChange
 * searches the history for a newer change of the record by another source; overwriteRefusal turns
 * that change into the Russian message the workstation shows.
 */
#include "conflicts/LaterChange.h"

namespace journal::conflicts {
namespace {

// How the message names a record of each kind, with the endings its words take.
struct Wording {
    const char* subject; // «Запись №»
    const char* changed; // «изменена»
    const char* deleted; // «удалена»
    const char* pronoun; // «её»
};

// RecordKind::Repairman and any value the switch does not name fall through to the repairman's
// wording.
Wording wordingOf(storage::RecordKind kind) {
    switch (kind) {
    case storage::RecordKind::Service:
        return {"Запись №", "изменена", "удалена", "её"};
    case storage::RecordKind::Machine:
        return {"Оборудование №", "изменено", "удалено", "его"};
    case storage::RecordKind::Workshop:
        return {"Цех №", "изменён", "удалён", "его"};
    case storage::RecordKind::Repairman:
        break;
    }
    return {"Ремонтник №", "изменён", "удалён", "его"};
}

} // namespace

long long latestChangeNumber(storage::SqlConnection& sql) {
    const auto rows = sql.query("SELECT MAX(number) FROM history");
    // MAX over an empty table gives one row holding NULL, which becomes 0, so against base 0 every
    // recorded change counts as later.
    return rows.empty() || !rows.front().at(0) ? 0 : std::stoll(*rows.front().at(0));
}

std::optional<LaterChange> laterChange(storage::SqlConnection& sql, storage::RecordKind kind, storage::RecordId record,
                                       long long base, const std::string& address) {
    // A change beside the server may carry the address of the database's client, which may be the workstation's.
    const auto rows =
        sql.query("SELECT number, at, address, command, content_after IS NULL FROM history"
                  " WHERE kind = ? AND record_id = ? AND number > ?"
                  " AND (address IS NULL OR address <> ? OR command LIKE 'direct%')"
                  " ORDER BY number DESC LIMIT 1",
                  {std::string(storage::kindName(kind)), std::to_string(record), std::to_string(base), address});
    if (rows.empty())
        return std::nullopt;
    const storage::SqlRow& row = rows.front();
    LaterChange change;
    // Numbers and times that cannot be read fall back to 0 and to a default DateTime rather than
    // failing the refusal.
    change.number = std::stoll(row.at(0).value_or("0"));
    change.at = dateTimeFromIso(row.at(1).value_or("")).value_or(DateTime{});
    change.address = row.at(2);
    change.direct = row.at(3).value_or("").starts_with("direct");
    // content_after IS NULL comes back as 1 from SQLite and as t from PostgreSQL; either means the
    // change deleted the record.
    change.deleted = row.at(4).value_or("0") == "1" || row.at(4).value_or("") == "t";
    return change;
}

std::string overwriteRefusal(storage::RecordKind kind, storage::RecordId record, const LaterChange& change,
                             const ServerFormats& formats) {
    const Wording words = wordingOf(kind);
    // The history keeps UTC; the message shows local time in the server's date and time formats.
    const DateTime local = utcToLocal(change.at);
    const std::string when = formats.formatDate(local.date) + " " + formats.formatTime(local.time);
    std::string where;
    // A direct change is named first, as it may carry the address of the database's client, which
    // can look like a workstation's.
    if (change.direct)
        where = "напрямую в базе (" + when + ")";
    else if (change.address)
        where = "на другом рабочем месте (" + *change.address + ", " + when + ")";
    else
        where = "на сервере (" + when + ")";
    const std::string subject = words.subject + std::to_string(record);
    // A deletion cannot be redone from the workstation, so the message names the undo command with
    // the change's number; an edit is asked to be reopened and made again.
    if (change.deleted)
        return subject + " " + words.deleted + " " + where + " изменением №" + std::to_string(change.number) +
               " после того, как вы открыли " + words.pronoun +
               ". Ваши изменения не сохранены. Вернуть удалённое может администратор сервера: journal-server undo " +
               std::to_string(change.number) + ".";
    return subject + " " + words.changed + " " + where + " после того, как вы открыли " + words.pronoun +
           ". Ваши изменения не сохранены, чтобы не затереть чужие. Закройте окно редактирования, откройте " +
           (kind == storage::RecordKind::Service ? "запись" : "справочник") + " заново и внесите изменения ещё раз.";
}

} // namespace journal::conflicts
