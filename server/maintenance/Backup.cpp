/*
 * Writes a backup of the journal database to a new file, choosing the method by the location. A
 * SQLite file is copied through SQLite under a lock and then checked, while a PostgreSQL URL is
 * handed to pg_dump run as a child process. Either way, the copy is written to a pending path
 * first, made readable by owner and group only, and published under the target name only after
 * every step before it succeeded.
 */
#include "maintenance/Backup.h"

#include "maintenance/DatabaseLock.h"
#include "maintenance/PendingFile.h"
#include "maintenance/SqliteFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace journal::maintenance {
namespace {

// A backup holds the whole journal: its owner and group alone may read it, whatever the umask of the one who runs
// the command.
void keepPrivate(const std::filesystem::path& file) {
    using std::filesystem::perms;
    // Sets the mode to 0640 (rw-r-----), whatever mode the file was created with.
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read);
}

std::string backupSqlite(const std::filesystem::path& database, const std::filesystem::path& target) {
    // Opening a missing file would make an empty database, and its backup would look like a good one.
    if (!std::filesystem::is_regular_file(database))
        throw std::runtime_error("базы " + database.string() + " нет");
    const DatabaseLock lock(database, DatabaseLock::Use::Sharing);
    PendingFile pending(target);
    {
        // Read-write so that the last session to close removes the log files; a write-protected file opens read-only.
        const SqliteFile source(database, SQLITE_OPEN_READWRITE);
        if (source.text("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'").empty())
            throw std::runtime_error(database.string() + " — не база журнала");
        const SqliteFile copy(pending.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyDatabase(source, copy, database.string());
        // One self-contained file, readable even where SQLite could not make the WAL's index beside it.
        copy.execute("PRAGMA journal_mode = DELETE");
        // A damaged journal must not push good backups out of the rotation.
        if (const std::string check = copy.text("PRAGMA quick_check"); check != "ok")
            throw std::runtime_error("база " + database.string() + " повреждена (" + check +
                                     "): резервная копия не записана");
    }
    // The inner scope has already closed both SQLite files, so the permissions and the publishing
    // act on the finished file.
    keepPrivate(pending.path());
    pending.publish();
    return "резервная копия " + database.string() + " записана в " + target.string() + " (" +
           std::to_string(std::filesystem::file_size(target)) + " байт)";
}

std::optional<std::filesystem::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH set, only these two folders are searched.
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        // An empty PATH entry yields the bare name, which is then checked relative to the working
        // directory.
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    }
    return std::nullopt;
}

int runProgram(const std::filesystem::path& program, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // argv points into program and arguments, which both outlive the execv and the wait. execv
    // needs the list to end in a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot start ") + program.string() + ": " + std::strerror(errno));
    if (child == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // EINTR only means a signal interrupted the wait, so the wait is retried.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost " + program.string() + ": " + std::strerror(errno));
    // A child killed by a signal reports 128 plus the signal's number, as shells do: signal 9
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string backupPostgres(std::string_view url, const std::filesystem::path& target) {
    const auto pgDump = findProgram("pg_dump");
    if (!pgDump)
        throw std::runtime_error("журнал в PostgreSQL копирует pg_dump, а его здесь нет: "
                                 "apt-get install postgresql-client, и эта команда сама запустит pg_dump");
    PendingFile pending(target);
    const int status =
        runProgram(*pgDump, {"--format=custom", "--file=" + pending.path().string(), "--dbname=" + std::string(url)});
    if (status != 0)
        throw std::runtime_error("pg_dump завершился с кодом " + std::to_string(status) +
                                 ": резервная копия не записана");
    keepPrivate(pending.path());
    pending.publish();
    return "резервная копия записана программой " + pgDump->string() + " --format=custom в " + target.string() +
           " (восстанавливается программой pg_restore)";
}

} // namespace

std::string backupDatabase(std::string_view location, const std::filesystem::path& target) {
    // symlink_status counts a link as existing even when it points nowhere, so nothing is written
    // through a dangling link.
    if (std::filesystem::exists(std::filesystem::symlink_status(target)))
        throw std::runtime_error(target.string() + " уже есть: дайте копии другое имя");
    if (const std::filesystem::path folder = target.parent_path();
        !folder.empty() && !std::filesystem::is_directory(folder))
        throw std::runtime_error("папки " + folder.string() + " нет: создайте её или запишите копию в другую");
    // A location that sqlitePath recognises as a file goes to SQLite; anything else is taken as a
    // PostgreSQL URL.
    if (const auto database = sqlitePath(location))
        return backupSqlite(*database, target);
    return backupPostgres(location, target);
}

} // namespace journal::maintenance
