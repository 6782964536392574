/*
 * Wraps a SQLite connection opened on a file path through the C API, closed by the destructor.
 * sqlitePath takes the file out of a "sqlite:" location. execute runs statements, text reads a
 * query's first value, and copyDatabase copies one open database's main schema into another
 * through the backup API.
 */
#include "maintenance/SqliteFile.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace journal::maintenance {

std::optional<std::filesystem::path> sqlitePath(std::string_view location) {
    if (!location.starts_with("sqlite:"))
        return std::nullopt;
    // Seven is the length of "sqlite:", so "sqlite:journal.db" yields journal.db.
    return std::filesystem::path(location.substr(7));
}

SqliteFile::SqliteFile(const std::filesystem::path& path, int openFlags) {
    const int code = sqlite3_open_v2(path.c_str(), &db_, openFlags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails. Its message is read before the
        // handle is closed, and the code's generic text is used when there is no handle.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        throw std::runtime_error("не открывается " + path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to ten seconds on a locked database before a statement reports busy.
    sqlite3_busy_timeout(db_, 10000);
}

SqliteFile::~SqliteFile() {
    sqlite3_close(db_);
}

void SqliteFile::execute(const char* sql) const {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
}

std::string SqliteFile::text(const char* sql) const {
    std::string result;
    auto first = [](void* out, int columns, char** values, char**) {
        if (columns > 0 && values[0] != nullptr)
            *static_cast<std::string*>(out) = values[0];
        return 1; // one row is all that is read
    };
    // The callback's nonzero return makes sqlite3_exec stop with SQLITE_ABORT, which here means a
    // row was read, so it is no error. No rows, or a NULL first value, give an empty string.
    const int code = sqlite3_exec(db_, sql, first, &result, nullptr);
    if (code != SQLITE_OK && code != SQLITE_ABORT)
        throw std::runtime_error(sqlite3_errmsg(db_));
    return result;
}

void copyDatabase(const SqliteFile& from, const SqliteFile& to, std::string_view sourceName) {
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (backup == nullptr)
        throw std::runtime_error("не копируется " + std::string(sourceName) + ": " + sqlite3_errmsg(to.handle()));
    // All pages in one step: copied in parts, each write of the server in between would start the copy anew.
    const int code = sqlite3_backup_step(backup, -1);
    // The backup is finished before the step's code is checked, so it is released on every path.
    sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE)
        throw std::runtime_error("не копируется " + std::string(sourceName) + ": " +
                                 (code == SQLITE_NOTADB ? "это не база SQLite" : sqlite3_errstr(code)));
}

} // namespace journal::maintenance
