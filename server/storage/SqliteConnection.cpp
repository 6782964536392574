/*
 * Wraps one SQLite handle as a SqlConnection. The constructor opens the file, registers the
 * Russian collations, the sort-key functions and fold(), then sets WAL, foreign keys and full sync
 * and runs the session script. Each statement goes through prepare, which reuses a kept statement
 * found by its text or prepares one of its own, and binds the parameters without copying them. The
 * visitors step that statement and hand out views, and the Statement guard resets or finalises it
 * when the call ends, also by an exception. Every failing code goes through fail, which picks the
 * exception class.
 */
#include "storage/SqliteConnection.h"

#include "storage/HistorySchema.h"
#include "text/RussianOrder.h"
#include "text/UnicodeText.h"

#include <sqlite3.h>

namespace journal::storage {
namespace {

// This is the collation callback: SQLite passes the order as user data and the two texts with
// their byte lengths, not NUL-terminated.
int compareInOrder(void* order, int leftLength, const void* left, int rightLength, const void* right) {
    return static_cast<const RussianOrder*>(order)->compare(
        {static_cast<const char*>(left), static_cast<std::size_t>(leftLength)},
        {static_cast<const char*>(right), static_cast<std::size_t>(rightLength)});
}

// ru_text_key(text), ru_natural_key(text): the order's sort key as a BLOB, which sorts bytewise in that order.
void sortKeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    // An exception must not unwind through SQLite's C frames, so it is turned into the statement's
    // error.
    try {
        const std::string key = static_cast<const RussianOrder*>(sqlite3_user_data(context))
                                    ->sortKey({text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))});
        // SQLITE_TRANSIENT makes SQLite copy the key before the local string is destroyed.
        sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

// For fold(text), NULL stays NULL; any other value is read as UTF-8 text and returned case-folded
// and copied by SQLite.
void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = foldCase({text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))});
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

SqliteConnection::SqliteConnection(const std::string& path, std::chrono::milliseconds busyWait) {
    // NOMUTEX drops SQLite's own locking, which matches the rule of one thread at a time per
    // session.
    const int code =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open may still leave a handle that holds the message. That handle must be
        // closed, and sqlite3_close accepts a null one.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseUnavailable("cannot open SQLite database " + path + ": " + message);
    }
    // Extended codes let fail tell a foreign-key refusal apart from other constraint failures; for
    // every other case fail masks the code down to its primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Locks held by other sessions are waited for up to busyWait. After that the step fails with
    // SQLITE_BUSY, which fail turns into DatabaseUnavailable.
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait.count()));
    // The functions are registered before any statement runs, so the session script and every
    // later statement can name the collations and functions.
    registerFunctions();
    try {
        // WAL lets readers go on while one writer commits. FULL syncs the log at every commit, so a save that was
        // answered survives a power cut too, not only a crash of the server (NORMAL may lose the last commits).
        query("PRAGMA journal_mode = WAL", {});
        // SQLite leaves foreign keys off by default and the setting holds per connection, so each
        // session sets it.
        execute("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;");
        execute(serverSessionScript(SqlDialect::Sqlite));
    } catch (...) {
        // A database busy or damaged beyond reading its schema: no destructor runs for a constructor that throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    // Kept statements are finalised first because sqlite3_close refuses to close a handle that
    // still has unfinalised statements.
    for (const auto& [text, statement] : kept_)
        sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteConnection::registerFunctions() {
    // The orders are shared and never change: SQLite only reads them.
    auto* text = const_cast<RussianOrder*>(&RussianOrder::text());
    auto* natural = const_cast<RussianOrder*>(&RussianOrder::natural());
    sqlite3_create_collation(db_, "ru_text", SQLITE_UTF8, text, compareInOrder);
    sqlite3_create_collation(db_, "ru_natural", SQLITE_UTF8, natural, compareInOrder);
    // DETERMINISTIC lets the key functions appear in index expressions.
    for (const auto& [name, order] : {std::pair("ru_text_key", text), std::pair("ru_natural_key", natural)})
        sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, order,
                                   sortKeyFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db_, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
}

void SqliteConnection::fail(int code, std::string_view what) const {
    std::string message = std::string(what) + ": " + sqlite3_errmsg(db_);
    // The code is compared whole before masking because SQLITE_CONSTRAINT_FOREIGNKEY is an
    // extended code; a unique or check violation falls through to StorageError.
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY)
        throw ConstraintViolation(message);
    // The low byte is the primary code, so SQLITE_IOERR_WRITE or SQLITE_BUSY_SNAPSHOT land on
    // their base cases and become DatabaseUnavailable.
    switch (code & 0xff) {
    case SQLITE_FULL:
        throw DiskFull(message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        throw DatabaseUnavailable(message);
    default:
        throw StorageError(message);
    }
}

std::vector<SqlRow> SqliteConnection::query(std::string_view sql, const SqlParams& params) {
    std::vector<SqlRow> rows;
    // Each row's views are copied into owned strings before the next step moves the cursor.
    visitRows(sql, params, [&rows](std::span<const SqlCell> cells) { rows.emplace_back(cells.begin(), cells.end()); });
    return rows;
}

SqliteConnection::Statement::~Statement() {
    // A statement of its own is finalised here, while a kept one stays in kept_ for the next call
    // with the same text.
    if (!kept) {
        sqlite3_finalize(handle);
        return;
    }
    // The parameters are bound without copies: none may outlive the call that bound them.
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
}

SqliteConnection::Statement SqliteConnection::prepare(std::string_view sql, const SqlParams& params) const {
    Statement statement;
    std::string text(sql);
    const auto found = kept_.find(text);
    // A kept statement still being stepped (a visit that runs the same query again) is not taken twice.
    if (found != kept_.end() && sqlite3_stmt_busy(found->second) == 0) {
        statement.handle = found->second;
        statement.kept = true;
    } else {
        // A busy kept statement also leads here, with found set. The copy prepared then is a
        // statement of its own and is finalised after use, so the map holds at most one statement
        // per text. Once mostKeptStatements texts are kept, new texts are prepared again at each
        // use.
        const bool keep = found == kept_.end() && kept_.size() < mostKeptStatements;
        const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                            keep ? SQLITE_PREPARE_PERSISTENT : 0, &statement.handle, nullptr);
        // On failure the handle stays null, and the destructor's sqlite3_finalize ignores a null
        // handle.
        if (code != SQLITE_OK)
            fail(code, "prepare");
        if (keep) {
            kept_.emplace(std::move(text), statement.handle);
            statement.kept = true;
        }
    }
    int code = SQLITE_OK;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers its parameters from 1.
        const int index = static_cast<int>(i) + 1;
        // SQLITE_STATIC binds a pointer into params, so params must stay alive until the statement
        // is reset; the visitors hold it by reference for their whole loop. A failed bind throws,
        // and the local statement is then released by its destructor.
        code = params[i] ? sqlite3_bind_text(statement.handle, index, params[i]->data(),
                                             static_cast<int>(params[i]->size()), SQLITE_STATIC)
                         : sqlite3_bind_null(statement.handle, index);
        if (code != SQLITE_OK)
            fail(code, "bind");
    }
    return statement;
}

void SqliteConnection::visitRows(std::string_view sql, const SqlParams& params, const SqlRowVisitor& visit) {
    const Statement statement = prepare(sql, params);
    // The vector is sized once from the statement's column count. Each cell is a view that stays
    // valid only until the next step or the reset.
    std::vector<SqlCell> cells(sqlite3_column_count(statement.handle));
    int code;
    while ((code = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            // sqlite3_column_text converts numbers to text and yields null for SQL NULL. It is
            // called before sqlite3_column_bytes so that the length is measured on that text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, column));
            cells[column] = text == nullptr
                                ? SqlCell()
                                : SqlCell(std::in_place, text,
                                          static_cast<std::size_t>(sqlite3_column_bytes(statement.handle, column)));
        }
        visit(cells);
    }
    // The loop ends on the first code other than SQLITE_ROW, and only SQLITE_DONE means all rows
    // were read.
    if (code != SQLITE_DONE)
        fail(code, "step");
}

void SqliteConnection::visitIntegerRows(std::string_view sql, const SqlParams& params,
                                        const SqlIntegerRowVisitor& visit) {
    const Statement statement = prepare(sql, params);
    std::vector<long long> numbers(sqlite3_column_count(statement.handle));
    int code;
    while ((code = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        for (int column = 0; column < static_cast<int>(numbers.size()); ++column) {
            // No conversion is allowed here: NULL, a real or a text such as '12' throws instead of
            // being read as 0 or coerced.
            if (sqlite3_column_type(statement.handle, column) != SQLITE_INTEGER)
                throw StorageError("the database holds a broken number");
            numbers[column] = sqlite3_column_int64(statement.handle, column);
        }
        visit(numbers);
    }
    if (code != SQLITE_DONE)
        fail(code, "step");
}

void SqliteConnection::execute(std::string_view script) {
    // The script is copied to get the NUL terminator that sqlite3_exec needs. It may hold several
    // statements separated by semicolons.
    const std::string text(script);
    const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code, "execute");
}

void SqliteConnection::begin(bool forWriting) {
    // IMMEDIATE takes the write lock at BEGIN, so a blocked writer waits or fails here, before any
    // statement of the transaction runs. A plain BEGIN takes no lock until the first read.
    execute(forWriting ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SqliteConnection::commit() {
    execute("COMMIT");
}

void SqliteConnection::rollback() noexcept {
    // Autocommit being off means a transaction is still open, including one that a failed COMMIT
    // left behind. Errors are ignored here because the method must not throw.
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace journal::storage
