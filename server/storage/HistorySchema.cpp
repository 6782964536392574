/*
 * Builds the SQL script for the history table and for the triggers that log changes made outside
 * the server, in SQLite or PostgreSQL form. Each logged change is one row built by entryInsert:
 * the time, the client's address, a command name, the record kind and id, and the record's content
 * before and after, taken from RecordContent's expressions. The server's sessions carry a mark,
 * set by serverSessionScript when each session opens. Every trigger is guarded by a condition that
 * is false while that mark is present, so only the server logs its own changes.
 */
#include "storage/HistorySchema.h"

#include "storage/RecordContent.h"

namespace journal::storage {
namespace {

// In SQLite this is the name of the attached database; in PostgreSQL it is the setting's value.
constexpr std::string_view serverMark = "journal_server";

// UTC, in the storage form of times.
constexpr std::string_view sqliteNow = "strftime('%Y-%m-%d %H:%M:%S', 'now')";
// Both expressions give "YYYY-MM-DD HH:MM:SS" in UTC, and each is evaluated when its trigger
// fires.
constexpr std::string_view postgresNow = "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')";

// Each kind gets its own triggers. The crew table service_repairman is handled apart from them and
// logged under the service kind.
constexpr RecordKind recordKinds[] = {RecordKind::Service, RecordKind::Machine, RecordKind::Workshop,
                                      RecordKind::Repairman};

std::string quoted(std::string_view text) {
    // Wraps the text in single quotes as an SQL string literal; it is used here for the mark,
    // command names and kind names.
    return "'" + std::string(text) + "'";
}

std::string entryInsert(std::string_view now, std::string_view address, std::string_view command, std::string_view kind,
                        const std::string& recordId, const std::string& before, const std::string& after) {
    // Only command and kind are quoted. The other values go in as SQL expressions that the trigger
    // evaluates, such as NULL, NEW.id or a content expression over OLD or NEW.
    return "INSERT INTO history (at, address, command, kind, record_id, content_before, content_after) VALUES (" +
           std::string(now) + ", " + std::string(address) + ", " + quoted(command) + ", " + quoted(kind) + ", " +
           recordId + ", " + before + ", " + after + ");";
}

std::string sqliteTriggers() {
    std::string script;
    // This holds unless the mark's database is attached, so it is true only in sessions that did
    // not run serverSessionScript.
    const std::string silent =
        "NOT EXISTS (SELECT 1 FROM pragma_database_list WHERE name = " + quoted(serverMark) + ")";
    // A record's deletion is recorded before it happens, while its crew is still there to be recorded with it.
    for (const RecordKind kind : recordKinds) {
        const std::string table(tableOf(kind));
        const auto content = [kind](std::string_view row) { return contentExpression(kind, SqlDialect::Sqlite, row); };
        // Produces names such as service_INSERT_records_history, one trigger per table and event.
        const auto trigger = [&](std::string_view event, std::string_view when, const std::string& insert) {
            script += "CREATE TRIGGER " + table + "_" + std::string(event) + "_records_history " + std::string(when) +
                      " " + std::string(event) + " ON " + table + " WHEN " + std::string(silent) + " BEGIN " + insert +
                      " END;";
        };
        trigger("INSERT", "AFTER",
                entryInsert(sqliteNow, "NULL", "direct", kindName(kind), "NEW.id", "NULL", content("NEW")));
        trigger("UPDATE", "AFTER",
                entryInsert(sqliteNow, "NULL", "direct", kindName(kind), "NEW.id", content("OLD"), content("NEW")));
        // The trigger runs before the deletion, so the content expression can still read the
        // record's crew rows.
        trigger("DELETE", "BEFORE",
                entryInsert(sqliteNow, "NULL", "direct", kindName(kind), "OLD.id", content("OLD"), "NULL"));
    }
    // A crew's rows deleted with their record belong to the record's deletion.
    const auto crew = [](std::string_view row) { return crewRowContentExpression(SqlDialect::Sqlite, row); };
    // The `when` text is appended to the mark test, so it must be empty or begin with AND.
    const auto crewTrigger = [&](std::string_view event, const std::string& when, const std::string& insert) {
        script += "CREATE TRIGGER service_repairman_" + std::string(event) + "_records_history AFTER " +
                  std::string(event) + " ON service_repairman WHEN " + std::string(silent) + when + " BEGIN " + insert +
                  " END;";
    };
    // Crew changes are logged as changes of their service, with command direct_crew and the
    // service's id as the record id.
    crewTrigger("INSERT", "",
                entryInsert(sqliteNow, "NULL", "direct_crew", "service", "NEW.service_id", "NULL", crew("NEW")));
    crewTrigger("UPDATE", "",
                entryInsert(sqliteNow, "NULL", "direct_crew", "service", "NEW.service_id", crew("OLD"), crew("NEW")));
    // A crew row's deletion is logged only while its service row still exists. Crew rows deleted
    // after their service is gone are left to the service's own deletion entry.
    crewTrigger("DELETE", " AND EXISTS (SELECT 1 FROM service WHERE id = OLD.service_id)",
                entryInsert(sqliteNow, "NULL", "direct_crew", "service", "OLD.service_id", crew("OLD"), "NULL"));
    return script;
}

std::string postgresTriggers() {
    std::string script;
    // inet_client_addr() is null on a local socket connection, which leaves the address NULL.
    constexpr std::string_view address = "host(inet_client_addr())";
    const auto function = [&](const std::string& name, const std::string& body) {
        // SET search_path FROM CURRENT fixes the path that was current when the script ran, so the
        // function finds history and the journal's tables whatever path the changing session uses.
        // Returning OLD from the BEFORE DELETE trigger lets the deletion go on; the AFTER triggers
        // ignore the value returned.
        script += "CREATE FUNCTION " + name +
                  "() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN " + body +
                  " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;";
    };
    // Tested by the trigger itself, so that the server's changes call no function at all.
    const std::string silent =
        " WHEN (current_setting('journal.history_origin', true) IS DISTINCT FROM " + quoted(serverMark) + ")";
    for (const RecordKind kind : recordKinds) {
        const std::string table(tableOf(kind));
        const auto content = [kind](std::string_view row) {
            return contentExpression(kind, SqlDialect::Postgres, row);
        };
        // One function per table serves all three of its triggers and tells the event apart by
        // TG_OP. A TRUNCATE has no rows, so it logs a single direct_truncate entry with record id
        // 0 and no contents.
        function(table + "_records_history",
                 "IF TG_OP = 'TRUNCATE' THEN " +
                     entryInsert(postgresNow, address, "direct_truncate", kindName(kind), "0", "NULL", "NULL") +
                     " ELSE " +
                     entryInsert(postgresNow, address, "direct", kindName(kind),
                                 "CASE WHEN TG_OP = 'INSERT' THEN NEW.id ELSE OLD.id END",
                                 "CASE WHEN TG_OP <> 'INSERT' THEN " + content("OLD") + " END",
                                 "CASE WHEN TG_OP <> 'DELETE' THEN " + content("NEW") + " END") +
                     " END IF;");
        // The record's content for the server, which asks for it by id: a function keeps its plan for the session.
        // It runs in the server's own sessions only, whose search path finds the journal: no path of its own to set
        // at every call.
        script += "CREATE FUNCTION " + table +
                  "_content(record_id BIGINT) RETURNS TEXT LANGUAGE plpgsql STABLE AS $$ BEGIN RETURN (SELECT " +
                  content("r") + " FROM " + table + " r WHERE r.id = record_id); END $$;";
        const std::string execute = " EXECUTE FUNCTION " + table + "_records_history();";
        // Inserts and updates are logged after the change, as in SQLite.
        script += "CREATE TRIGGER " + table + "_change_records_history AFTER INSERT OR UPDATE ON " + table +
                  " FOR EACH ROW" + silent + execute;
        // Before the deletion, while the crew that goes with it is still there.
        script += "CREATE TRIGGER " + table + "_delete_records_history BEFORE DELETE ON " + table + " FOR EACH ROW" +
                  silent + execute;
        // TRUNCATE fires no row triggers, so a statement-level trigger covers it.
        script += "CREATE TRIGGER " + table + "_truncate_records_history AFTER TRUNCATE ON " + table +
                  " FOR EACH STATEMENT" + silent + execute;
    }
    const auto crew = [](std::string_view row) { return crewRowContentExpression(SqlDialect::Postgres, row); };
    // This keeps the same crew rule as the SQLite trigger: a deletion is logged only while its
    // service row still exists.
    function("service_repairman_records_history",
             "IF TG_OP = 'TRUNCATE' THEN " +
                 entryInsert(postgresNow, address, "direct_truncate", "service", "0", "NULL", "NULL") +
                 " ELSIF TG_OP <> 'DELETE' OR EXISTS (SELECT 1 FROM service WHERE id = OLD.service_id) THEN " +
                 entryInsert(postgresNow, address, "direct_crew", "service",
                             "CASE WHEN TG_OP = 'DELETE' THEN OLD.service_id ELSE NEW.service_id END",
                             "CASE WHEN TG_OP <> 'INSERT' THEN " + crew("OLD") + " END",
                             "CASE WHEN TG_OP <> 'DELETE' THEN " + crew("NEW") + " END") +
                 " END IF;");
    script += "CREATE TRIGGER service_repairman_records_history AFTER INSERT OR UPDATE OR DELETE ON service_repairman"
              " FOR EACH ROW" +
              silent + " EXECUTE FUNCTION service_repairman_records_history();";
    // A TRUNCATE of the crew table logs one entry of the service kind, with record id 0.
    script += "CREATE TRIGGER service_repairman_truncate_records_history AFTER TRUNCATE ON service_repairman"
              " FOR EACH STATEMENT" +
              silent + " EXECUTE FUNCTION service_repairman_records_history();";
    return script;
}

} // namespace

std::string serverSessionScript(SqlDialect dialect) {
    if (dialect == SqlDialect::Sqlite)
        return "ATTACH DATABASE ':memory:' AS " + std::string(serverMark);
    // A plain SET lasts for the session. In unmarked sessions, current_setting(..., true) returns
    // null instead of failing, so the triggers fire.
    return "SET journal.history_origin = " + quoted(serverMark);
}

std::string historyScript(SqlDialect dialect) {
    // Times are UTC; `address` is the client's, NULL for a change made beside the server with no address known;
    // `command` the protocol's command, or what else made the change. The contents are JSON (see RecordContent).
    std::string script = dialect == SqlDialect::Sqlite
                             ? "CREATE TABLE history (number INTEGER PRIMARY KEY,"
                             : "CREATE TABLE history (number BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,";
    // The history_record index serves lookups of one record's entries in number order. These
    // triggers never set undoes.
    script += R"( at TEXT NOT NULL, address TEXT, command TEXT NOT NULL, kind TEXT NOT NULL,
    record_id BIGINT NOT NULL, content_before TEXT, content_after TEXT, undoes BIGINT);
CREATE INDEX history_record ON history (kind, record_id, number);
)";
    // The triggers come after the table they insert into.
    return script + (dialect == SqlDialect::Sqlite ? sqliteTriggers() : postgresTriggers());
}

} // namespace journal::storage
