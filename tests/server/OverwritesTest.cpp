/*
 * Checks, on each database backend the suite runs on, that the server refuses a save when the
 * record changed after the saving workstation opened it. Each Kind pairs the command that opens a
 * record with one that saves it. A workstation's open gives the server its base. A save from
 * another workstation, or a change made straight in the database, moves the record past that base,
 * and the first workstation's next save is refused until it opens the record again. Saves with no
 * known base, additions and deletions are taken.
 */
#include "ServerHarness.h"

#include <functional>
#include <gmock/gmock.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace journal::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Two workstations of one plant.
const std::string first = "127.0.0.1";
const std::string second = "127.0.0.2";

// An answer counts as taken when it carries a success member, whatever its value.
bool taken(const json& answer) {
    return answer.contains("success");
}

std::string refusal(const json& answer) {
    // With no error member the whole answer comes back in brackets, so a matcher that fails on a
    // taken save shows what the server answered.
    return answer.value("error", std::string("(taken: ") + answer.dump() + ")");
}

// One kind of record: what opens it in a workstation's editor, and a save of the editor.
struct Kind {
    const char* name;
    std::function<json(const std::string& id)> open;
    std::function<json(const std::string& id, const std::string& text)> save;
    // The refusal starts with this prefix followed directly by the record's id.
    const char* subject; // how the refusal names the record
};

class Overwrites : public ServerTest {
protected:
    // The member initializers run in declaration order for each test, and each record needs the
    // ones declared before it.
    std::string workshop = server.addWorkshop();
    std::string machine = server.addMachine(workshop);
    std::string repairman = server.addRepairman();
    std::string record = server.addService(machine, {repairman}, "10.03.2024");

    std::vector<Kind> kinds() const {
        // The ids are copied into locals so the [=] lambdas hold their own strings; the record's
        // id is not copied because each save takes it as its argument.
        const std::string workshopId = workshop;
        const std::string repairmanId = repairman;
        const std::string machineId = machine;
        return {
            {"journal record",
             [](const std::string& id) {
                 // Only the journal record is opened one by one; for the other kinds, reading the
                 // whole list is what opens them, and the id is ignored.
                 return json{{"command", "uid_service"}, {"id_service", id}};
             },
             [=](const std::string& id, const std::string& text) {
                 // Starts from a full save command for the same machine, repairman and date, then
                 // turns it into an edit of the given id with the new description.
                 json save = ServerHarness::saveServiceCommand(machineId, {repairmanId}, "10.03.2024", std::nullopt);
                 save["command"] = "edit_service";
                 save["id_service"] = id;
                 save["description_service"] = text;
                 return save;
             },
             "Запись №"},
            {"machine",
             [](const std::string&) {
                 return json{{"command", "all_machine"}};
             },
             [=](const std::string& id, const std::string& text) {
                 return json{{"command", "edit_machine"}, {"id_machine", id},         {"name_machine", text},
                             {"description_machine", ""}, {"inventory_machine", "1"}, {"id_workshop", workshopId}};
             },
             "Оборудование №"},
            {"workshop",
             [](const std::string&) {
                 return json{{"command", "all_workshop"}};
             },
             [](const std::string& id, const std::string& text) {
                 return json{{"command", "edit_workshop"},
                             {"id_workshop", id},
                             {"name_workshop", text},
                             {"description_workshop", ""},
                             {"date_workshop", "01.02.1990"}};
             },
             "Цех №"},
            {"repairman",
             [](const std::string&) {
                 return json{{"command", "all_repairman"}};
             },
             [](const std::string& id, const std::string& text) {
                 return json{{"command", "edit_repairman"}, {"id_repairman", id},
                             {"surname_repairman", text},   {"name_repairman", "Пётр"},
                             {"patronymic_repairman", ""},  {"profession_repairman", "Слесарь"}};
             },
             "Ремонтник №"},
        };
    }

    // Any name other than the first three gives the repairman.
    std::string idOf(const Kind& kind) const {
        const std::string name = kind.name;
        return name == "journal record" ? record
               : name == "machine"      ? machine
               : name == "workshop"     ? workshop
                                        : repairman;
    }

    // A change made with the database's own tool, which the history records as made beside the server.
    void changeBeside(const std::string& statement) const {
        // A SQLite location carries a "sqlite:" prefix, which is cut off to get the file path; any
        // other location goes to libpq as it is.
        const std::string& location = server.databaseLocation();
        if (GetParam() == Backend::Sqlite) {
            sqlite3* database = nullptr;
            // ASSERT_EQ leaves this void helper on failure, so the statement is never run.
            ASSERT_EQ(sqlite3_open(location.substr(std::string("sqlite:").size()).c_str(), &database), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(database, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(database);
            return;
        }
        PGconn* connection = PQconnectdb(location.c_str());
        PGresult* result = PQexec(connection, statement.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
    }
};

TEST_P(Overwrites, AnEditOfARecordAnotherWorkstationChangedSinceItWasOpenedIsRefusedUntilItIsOpenedAgain) {
    // The kinds run one after another on the same fixture records.
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string id = idOf(kind);
        ASSERT_TRUE(taken(server.sendFrom(first, kind.open(id))));
        ASSERT_TRUE(taken(server.sendFrom(second, kind.open(id))));
        // The second workstation saves after both have opened, which moves the record past the
        // first workstation's base.
        ASSERT_TRUE(taken(server.sendFrom(second, kind.save(id, "Правка второго места"))));

        const json stale = server.sendFrom(first, kind.save(id, "Правка первого места"));

        // The refusal names the kind and the id, the other workstation's address, and that the
        // edit was not saved.
        EXPECT_THAT(refusal(stale), StartsWith(kind.subject + id));
        EXPECT_THAT(refusal(stale), HasSubstr("на другом рабочем месте (127.0.0.2, "));
        EXPECT_THAT(refusal(stale), HasSubstr("Ваши изменения не сохранены, чтобы не затереть чужие."));
        // Opening again takes the current state as the new base, so the same save is then taken.
        ASSERT_TRUE(taken(server.sendFrom(first, kind.open(id))));
        EXPECT_TRUE(taken(server.sendFrom(first, kind.save(id, "Правка первого места"))));
        // A further save from the same workstation goes through, so its own save moves its base
        // along instead of counting as someone else's change.
        EXPECT_TRUE(taken(server.sendFrom(first, kind.save(id, "Ещё одна правка"))))
            << "its own save is no one else's change";
    }
}

// The journal record's editor, opened on the first workstation; then something else happens before its save.
TEST_P(Overwrites, WhatHappensBetweenOpeningAndSavingDecides) {
    // The first kind is the journal record.
    const Kind journal = kinds().front();
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::function<void(const json& save)> expect;
    };
    // The lambdas capture record by reference, so each one reads the record created for its case
    // at the moment it runs.
    const Case cases[] = {
        {"a change with the database's own tool",
         [&] { changeBeside("UPDATE service SET description = 'Правка в базе' WHERE id = " + record); },
         [&](const json& save) {
             EXPECT_THAT(refusal(save), StartsWith("Запись №" + record + " изменена напрямую в базе ("));
         }},
        {"a deletion on the other workstation",
         [&] {
             ASSERT_TRUE(taken(server.sendFrom(second, {{"command", "delete_service"}, {"id", record}})));
         },
         [&](const json& save) {
             EXPECT_THAT(refusal(save),
                         StartsWith("Запись №" + record + " удалена на другом рабочем месте (127.0.0.2, "));
             // A refusal after a deletion also points to the undo command.
             EXPECT_THAT(refusal(save), HasSubstr("journal-server undo "));
         }},
        {"the server's restart", [&] { server.restart(); },
         [](const json& save) { EXPECT_TRUE(taken(save)) << "no base known: taken as it comes"; }},
        {"nothing", [] {}, [](const json& save) { EXPECT_TRUE(taken(save)); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh record for each case keeps a deletion or direct change in one case from reaching
        // the next.
        record = server.addService(machine, {repairman}, "10.03.2024");
        ASSERT_TRUE(taken(server.sendFrom(first, journal.open(record))));
        test.meanwhile();
        test.expect(server.sendFrom(first, journal.save(record, "Правка первого места")));
    }
}

TEST_P(Overwrites, AdditionsDeletionsAndEditsWithoutABaseAreTaken) {
    const Kind journal = kinds().front();
    ASSERT_TRUE(taken(server.sendFrom(first, journal.open(record))));
    ASSERT_TRUE(taken(server.sendFrom(second, journal.open(record))));
    ASSERT_TRUE(taken(server.sendFrom(second, journal.save(record, "Правка второго места"))));

    // With the first workstation's open already stale, saving a new record from it is still taken.
    EXPECT_TRUE(
        taken(server.sendFrom(first, ServerHarness::saveServiceCommand(machine, {}, "11.03.2024", std::nullopt))));
    EXPECT_TRUE(taken(server.sendFrom(first, {{"command", "delete_service"}, {"id", record}})))
        << "the history and undo cover a deletion";
    // A record no workstation opened, so the second workstation's save has no base to check.
    const std::string unseen = server.addService(machine, {repairman}, "12.03.2024");
    EXPECT_TRUE(taken(server.sendFrom(second, journal.save(unseen, "Правка без открытия"))));
}

JOURNAL_ON_EVERY_DATABASE(Overwrites);

} // namespace
} // namespace journal::testing
