/*
 * Tests backupDatabase and restoreDatabase on SQLite journals in the temporary folder of
 * MaintenanceTest. Restore swaps a backup into place and keeps the replaced database under a name
 * starting "journal.sqlite3.replaced-", which its report ends with. It migrates older schemas and
 * refuses unusable files without changing the folder. DatabaseLock guards the database: a Sharing
 * lock makes restore throw DatabaseInUse, and a Replacing lock refuses new Sharing locks. A backup
 * must get owner and group permissions whatever the umask, must leave nothing behind when it
 * fails, and a Postgres restore is refused with a message naming pg_restore.
 */
#include "MaintenanceFixture.h"
#include "maintenance/Backup.h"
#include "maintenance/DatabaseLock.h"
#include "maintenance/Restore.h"
#include "storage/Schema.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <sys/stat.h>

namespace journal::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class BackupRestoreTest : public MaintenanceTest {
protected:
    // Backup and restore take the database as a location string with a "sqlite:" prefix.
    std::string location() const { return "sqlite:" + database.string(); }

    // The message restoring `file` fails with.
    std::string restoreRefusal(const std::filesystem::path& file) const {
        try {
            maintenance::restoreDatabase(file, location());
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        // "restored" contains none of the expected messages, so a restore that succeeds fails the
        // HasSubstr check.
        return "restored";
    }
};

TEST_F(BackupRestoreTest, RestorePutsTheBackupInPlaceAndKeepsTheReplacedDatabase) {
    makeJournal(folder / "source.sqlite3", "из копии");
    // The backup is taken before the current journal exists, so the two databases hold different
    // descriptions.
    maintenance::backupDatabase("sqlite:" + (folder / "source.sqlite3").string(), folder / "backup.sqlite3");
    makeJournal(database, "текущая");

    const std::string report = maintenance::restoreDatabase(folder / "backup.sqlite3", location());

    EXPECT_THAT(descriptions(database), ElementsAre("из копии"));
    const auto files = folderFiles();
    // Only the prefix of the kept file's name is fixed, so the file is found by that prefix.
    const auto kept = std::find_if(files.begin(), files.end(), [](const std::string& name) {
        return name.starts_with("journal.sqlite3.replaced-");
    });
    ASSERT_NE(kept, files.end());
    EXPECT_THAT(report, HasSubstr(*kept));
    EXPECT_THAT(descriptions(folder / *kept), ElementsAre("текущая"));
    // Nothing half-made is left, and the restored journal opens as a server opens it.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const auto& name) { return name.starts_with("."); }), 0);
    EXPECT_NO_THROW(openJournal(database));
}

// A server killed with saves still in its write-ahead log leaves them in DATABASE-wal: they belong to the kept
// database, and must not be read into the restored one.
TEST_F(BackupRestoreTest, TheLogOfTheReplacedDatabaseStaysWithIt) {
    makeJournal(folder / "backup.sqlite3", "из копии");
    {
        makeJournal(folder / "live.sqlite3", "первая");
        const auto sql = openJournal(folder / "live.sqlite3");
        // With automatic checkpoints off, SQLite leaves the committed repair in the -wal file
        // instead of moving it into the main file.
        sql->execute("PRAGMA wal_autocheckpoint = 0");
        storage::JournalStore store(*sql);
        addRepair(store, 1, "только в журнале", "2024-03-11 08:00:00");
        // Copied while the session is open: the state a killed server leaves.
        std::filesystem::copy_file(folder / "live.sqlite3", database);
        // The copied log is placed beside the database under the name that belongs to
        // journal.sqlite3.
        std::filesystem::copy_file(folder / "live.sqlite3-wal", folder / "journal.sqlite3-wal");
    }
    ASSERT_GT(std::filesystem::file_size(folder / "journal.sqlite3-wal"), 0U);

    const std::string report = maintenance::restoreDatabase(folder / "backup.sqlite3", location());

    EXPECT_THAT(descriptions(database), ElementsAre("из копии"));
    // The report ends with the kept file's path, after its last space.
    const std::string kept = report.substr(report.rfind(' ') + 1);
    // The kept database shows the repair that lived only in the log, so the log moved with it and
    // not into the restored journal.
    EXPECT_THAT(descriptions(kept), ElementsAre("первая", "только в журнале"));
}

// A backup made by a server of the first schema comes back brought up to date, its records and crews kept.
TEST_F(BackupRestoreTest, AnOlderBackupIsMigratedOnRestore) {
    const auto backup = folder / "backup.sqlite3";
    std::vector<storage::RecordId> crew;
    {
        const auto sql = openJournal(backup);
        storage::JournalStore store(*sql);
        const auto petrov = addRepairman(store, "Петров");
        crew = {addRepairman(store, "Иванов"), petrov}; // not in the order of their numbers
        addRepair(store, addMachine(store, "Станок"), "из копии", "2024-03-11 08:00:00", std::nullopt, crew);
        // What versions 2 and on added goes again: the copy is as the first server left it.
        for (const auto& trigger : sql->query("SELECT name FROM sqlite_master WHERE type = 'trigger'", {}))
            sql->execute("DROP TRIGGER " + trigger.at(0).value());
        // Dropping these tables and the index and deleting every version row above 1 leaves the
        // schema at version 1.
        sql->execute(
            "DROP TABLE journal_state; DROP TABLE journal_step; DROP TABLE journal_changed; DROP TABLE history;"
            " DROP INDEX service_repairman_order;"
            " DELETE FROM schema_version WHERE version > 1");
    }
    makeJournal(database, "текущая");

    const std::string report = maintenance::restoreDatabase(backup, location());

    const std::string latest = std::to_string(storage::latestSchemaVersion());
    EXPECT_THAT(report, HasSubstr("обновлён до версии " + latest));
    const auto sql = openJournal(database);
    EXPECT_EQ(sql->query("SELECT MAX(version) FROM schema_version", {}).at(0).at(0), latest);
    // Migration must create the crew order index again.
    EXPECT_EQ(sql->query("SELECT 1 FROM sqlite_master WHERE name = 'service_repairman_order'", {}).size(), 1U);
    storage::JournalStore store(*sql);
    EXPECT_TRUE(store.journalState());
    std::vector<std::pair<std::string, std::vector<storage::RecordId>>> records;
    store.visitServices(false, [&](const storage::ServiceRow& service) {
        records.emplace_back(service.description,
                             std::vector(service.repairmanIds.begin(), service.repairmanIds.end()));
    });
    // The crew keeps Иванов before Петров, although Петров has the lower id, so migration keeps
    // the stored order of the crew.
    EXPECT_THAT(records, ElementsAre(std::pair(std::string("из копии"), crew)));
}

TEST_F(BackupRestoreTest, RestoreIsRefusedWhileTheDatabaseIsInUse) {
    makeJournal(folder / "backup.sqlite3", "из копии");
    makeJournal(database, "текущая");
    {
        // The server's lock is released at the end of this block, so the check after it sees the
        // database untouched.
        const maintenance::DatabaseLock server(database, maintenance::DatabaseLock::Use::Sharing);
        EXPECT_THROW(maintenance::restoreDatabase(folder / "backup.sqlite3", location()), maintenance::DatabaseInUse);
    }
    EXPECT_THAT(descriptions(database), ElementsAre("текущая"));
    // While a restore holds it, servers, backups and exports are refused.
    const maintenance::DatabaseLock restore(database, maintenance::DatabaseLock::Use::Replacing);
    EXPECT_THROW(maintenance::DatabaseLock(database, maintenance::DatabaseLock::Use::Sharing),
                 maintenance::DatabaseInUse);
}

struct RefusedFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* message;
};

class RestoreRefusalTest : public BackupRestoreTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RestoreRefusalTest, AFileThatIsNoKnownJournalChangesNothing) {
    const RefusedFile& c = GetParam();
    makeJournal(database, "текущая");
    const auto file = folder / "candidate";
    c.make(file);
    const auto before = folderFiles();

    EXPECT_THAT(restoreRefusal(file), HasSubstr(c.message)) << c.name;

    EXPECT_THAT(descriptions(database), ElementsAre("текущая"));
    auto after = folderFiles();
    // A refused restore may still leave the lock file, so it is removed from the comparison.
    std::erase(after, "journal.sqlite3.lock");
    EXPECT_EQ(after, before) << c.name;
}

void sqliteFile(const std::filesystem::path& file, const std::string& script) {
    storage::SqliteConnection(file.string()).execute(script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRefusalTest,
    ::testing::Values(
        RefusedFile{"Missing", [](const auto&) {}, "файла "},
        RefusedFile{"TextFile", [](const auto& file) { std::ofstream(file) << "Журнал ремонтов\n"; },
                    "это не база SQLite"},
        RefusedFile{"AnotherProgramsDatabase",
                    [](const auto& file) { sqliteFile(file, "CREATE TABLE notes (text TEXT)"); }, "не база журнала"},
        RefusedFile{"VersionTableWithoutVersions",
                    [](const auto& file) { sqliteFile(file, "CREATE TABLE schema_version (version INTEGER)"); },
                    "не содержит журнала"},
        RefusedFile{"NewerSchema",
                    [](const auto& file) {
                        // One version past the latest makes the file look as if a newer server
                        // wrote it.
                        openJournal(file)->execute("INSERT INTO schema_version (version) VALUES (" +
                                                   std::to_string(storage::latestSchemaVersion() + 1) + ")");
                    },
                    "сделан более новым сервером (версия схемы"},
        RefusedFile{"RecordsOfMissingMachines",
                    [](const auto& file) {
                        // Turning foreign keys off lets a service row point to machine 7, which
                        // does not exist.
                        openJournal(file)->execute("PRAGMA foreign_keys = OFF; INSERT INTO service (machine_id,"
                                                   " description, start_at) VALUES (7, '', '2024-03-10 08:00:00')");
                    },
                    "ссылаются на записи, которых в нём нет"},
        RefusedFile{"DamagedFile",
                    [](const auto& file) {
                        makeJournal(file, "копия");
                        // Only the first page stays whole: the tables' pages and the rest of the schema do not.
                        const auto size = std::filesystem::file_size(file);
                        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
                        bytes.seekp(4096);
                        bytes << std::string(size - 4096, '\x7f');
                    },
                    "повреждён"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRestoreTest, ABackupIsForItsOwnerAndGroupWhateverTheUmask) {
    makeJournal(database, "текущая");
    // With umask 022, files are created readable by others. The backup must still come out as
    // owner read-write and group read. The previous umask is restored right after the backup.
    const mode_t umask = ::umask(022);
    maintenance::backupDatabase(location(), folder / "backup.sqlite3");
    ::umask(umask);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(folder / "backup.sqlite3").permissions(),
              perms::owner_read | perms::owner_write | perms::group_read);
}

TEST_F(BackupRestoreTest, AFailedBackupLeavesNoFile) {
    sqliteFile(folder / "notes.sqlite3", "CREATE TABLE notes (text TEXT)");
    makeJournal(database, "текущая");
    // An existing file at the target must stop the backup, and its content must stay as it was.
    std::ofstream(folder / "taken") << "older backup";
    const auto before = folderFiles();
    const struct {
        std::string database;
        std::filesystem::path target;
        std::string message;
    } cases[] = {
        {"sqlite:" + (folder / "missing.sqlite3").string(), folder / "b1",
         "базы " + (folder / "missing.sqlite3").string() + " нет"},
        {"sqlite:" + (folder / "notes.sqlite3").string(), folder / "b2", "не база журнала"},
        {location(), folder / "taken", "уже есть"},
        {location(), folder / "missing-folder" / "b3", "папки " + (folder / "missing-folder").string() + " нет"},
    };
    for (const auto& c : cases) {
        try {
            maintenance::backupDatabase(c.database, c.target);
            ADD_FAILURE() << c.message << ": the backup was written";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    auto after = folderFiles();
    // Lock files created by the attempts are ignored, so only backup leftovers would show.
    std::erase_if(after, [](const std::string& name) { return name.ends_with(".lock"); });
    EXPECT_EQ(after, before);
    std::ifstream taken(folder / "taken");
    EXPECT_THAT(std::string(std::istreambuf_iterator<char>(taken), {}), StartsWith("older backup"));
}

TEST_F(BackupRestoreTest, PostgresRestoreIsLeftToPgRestore) {
    try {
        maintenance::restoreDatabase(folder / "dump", "postgresql://journal@localhost/journal");
        ADD_FAILURE() << "restored";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("pg_restore"));
    }
}

} // namespace
} // namespace journal::testing
