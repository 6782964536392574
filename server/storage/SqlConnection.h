#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace journal::storage {

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;
// A value as the engine holds it; valid only while the row is being visited.
using SqlCell = std::optional<std::string_view>;
using SqlRowVisitor = std::function<void(std::span<const SqlCell> row)>;
using SqlIntegerRowVisitor = std::function<void(std::span<const long long> row)>;

// The database failed on a statement.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached now (connection refused or lost) or is too busy (locks of others outlasted the
// wait); the request may succeed later.
class DatabaseUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

// Another transaction changed the same rows meanwhile. The transaction is lost and may be run again.
class SerializationConflict : public DatabaseUnavailable {
public:
    using DatabaseUnavailable::DatabaseUnavailable;
};

// The database's disk is full: the change was not written. Writing works again once there is room.
class DiskFull : public StorageError {
public:
    using StorageError::StorageError;
};

// A reference between records stopped the change (another request changed the data meanwhile).
class ConstraintViolation : public StorageError {
public:
    using StorageError::StorageError;
};

enum class SqlDialect { Sqlite, Postgres };

// `item` `count` times, separated by commas: the placeholders of a statement that takes many values or rows.
std::string commaSeparated(std::string_view item, std::size_t count);

// Both engines keep a session's statements prepared by their text: a change is parsed and planned once a session,
// and on SQLite preparing a change of the journal's tables compiles their triggers with it, which costs more than the
// change. The texts are the program's own, with parameters, so they are few; past this many the rest are prepared
// at each use.
inline constexpr std::size_t mostKeptStatements = 256;

// One open database session, used by one thread at a time.
// Both engines provide the collations ru_text and ru_natural and the function fold(text); SQLite also
// ru_text_key(text) and ru_natural_key(text), the sort keys of those collations.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // Runs one statement with `?` placeholders bound in order; every value travels as text or NULL.
    virtual std::vector<SqlRow> query(std::string_view sql, const SqlParams& params = {}) = 0;
    // The same, handing each row to `visit` as it is read instead of copying the result; for long lists.
    virtual void visitRows(std::string_view sql, const SqlParams& params, const SqlRowVisitor& visit);
    // The same for rows of integers only (ids, positions), which need not go through their text; throws
    // StorageError on any other value.
    virtual void visitIntegerRows(std::string_view sql, const SqlParams& params, const SqlIntegerRowVisitor& visit);
    // Runs a script of statements without parameters.
    virtual void execute(std::string_view script) = 0;

    // Every statement of a transaction reads one snapshot. A writing transaction takes the write lock at once,
    // so two writers never deadlock upgrading.
    virtual void begin(bool forWriting) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    // False once the session is broken and must not go back to the pool.
    virtual bool isUsable() const = 0;
    virtual SqlDialect dialect() const = 0;
};

} // namespace journal::storage
