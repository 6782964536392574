// A journal copied between databases, in process on SQLite files.
#include "MaintenanceFixture.h"
#include "migration/JournalCopy.h"
#include "migration/ListComparison.h"
#include "storage/RecordedChange.h"
#include "storage/Transaction.h"

#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using ::testing::HasSubstr;

class MigrationTest : public MaintenanceTest {
protected:
    // Seeds the source journal through the store: a machine, a repairman, a finished repair that
    // names him, and a second repair removed at once, so the copy also meets a removed record.
    MigrationTest() {
        const auto sql = openJournal(database);
        storage::JournalStore store(*sql, storage::ChangeOrigin{"10.0.0.7", "save_service", std::nullopt});
        const storage::RecordId machine = addMachine(store, "Пресс", "П-1", "Кузнечный");
        const storage::RecordId repairman = addRepairman(store, "Ёлкин", "Пётр");
        addRepair(store, machine, "Замена клапана", "2024-03-10 08:00:00", "2024-03-10 12:00:00", {repairman});
        store.removeService(addRepair(store, machine, "Ошибочная запись", "2024-03-11 08:00:00"));
    }

    // The journal copied into a new file, as migrate does.
    std::unique_ptr<storage::SqliteConnection> copied() const {
        auto source = openJournal(database);
        auto target = openJournal(folder / "copy.sqlite3");
        // The source stays inside one transaction for the whole copy, so every table is read from
        // the same state; only the target's transaction is committed before the target is
        // returned.
        storage::Transaction snapshot(*source, false);
        storage::Transaction copy(*target, true);
        migration::copyJournal(*source, *target);
        copy.commit();
        return target;
    }

    // Every row of every table a journal keeps, with the ids SQLite gave, apart from the server's own bookkeeping.
    static std::vector<storage::SqlRow> allRows(storage::SqlConnection& sql) {
        std::vector<storage::SqlRow> rows;
        // Table names come sorted and the server's bookkeeping tables are left out, so the two
        // lists line up name by name.
        for (const storage::SqlRow& table :
             sql.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ("
                       "'schema_version', 'journal_state', 'journal_step', 'journal_changed') ORDER BY name")) {
            const std::string name = *table.at(0);
            // The table name goes in as a row of its own, so a table missing on one side, or rows
            // that moved to another table, break the equality.
            rows.push_back({name});
            // The sqlite_sequence counter of the excluded journal_step table is dropped; ORDER BY
            // 1, 2 makes the order independent of insertion, and it needs every listed table to
            // have at least two columns.
            for (storage::SqlRow& row :
                 sql.query("SELECT * FROM " + name +
                           (name == "sqlite_sequence" ? " WHERE name <> 'journal_step'" : "") + " ORDER BY 1, 2"))
                rows.push_back(std::move(row));
        }
        return rows;
    }
};

// A table added to the journal's schema and forgotten by the copy shows here.
TEST_F(MigrationTest, CopiesEveryTableOfTheJournalRowForRow) {
    const auto target = copied();
    // Rows are compared with their ids, so the copy must keep the ids as well as the values.
    EXPECT_EQ(allRows(*target), allRows(*openJournal(database)));
}

TEST_F(MigrationTest, AComparisonNamesTheListAndShowsWhereTheAnswersPart) {
    const auto target = copied();
    // Renaming the machine in the copy alone makes the service list the answer that differs.
    target->execute("UPDATE machine SET title = 'Молот' WHERE title = 'Пресс'");
    const auto source = openJournal(database);

    const auto mismatch = migration::compareLists(*source, *target, ServerFormats("dd.MM.yyyy", "HH:mm:ss"));

    ASSERT_TRUE(mismatch.has_value());
    EXPECT_EQ(mismatch->command, "all_service");
    EXPECT_THAT(mismatch->source, HasSubstr("Пресс"));
    EXPECT_THAT(mismatch->target, HasSubstr("Молот"));
    // A journal compared with itself, opened twice, gives no mismatch.
    EXPECT_FALSE(migration::compareLists(*source, *openJournal(database), ServerFormats("dd.MM.yyyy", "HH:mm:ss")));
}

} // namespace
} // namespace journal::testing
