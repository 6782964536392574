/*
 * Hands out database sessions through leases. acquire reuses an idle session that still works, or
 * else opens a new one with the opener. The lease's destructor hands the session back, rolled
 * back, to the idle list under the mutex. openDatabase picks the opener from the location's prefix
 * and migrates the schema through a first lease before returning the pool.
 */
#include "storage/ConnectionPool.h"

#include "storage/PostgresConnection.h"
#include "storage/Schema.h"
#include "storage/SqliteConnection.h"

namespace journal::storage {

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection, bool wasIdle)
    : pool_(pool)
    , connection_(std::move(connection))
    , wasIdle_(wasIdle) {}

ConnectionPool::Lease::~Lease() {
    // A lease that has been moved from holds no connection, so it gives nothing back.
    if (connection_)
        pool_.giveBack(std::move(connection_));
}

ConnectionPool::ConnectionPool(Opener open)
    : open_(std::move(open)) {}

ConnectionPool::Lease ConnectionPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        // One the database is known to have dropped is let go of here.
        while (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            if (connection->isUsable())
                return Lease(*this, std::move(connection), true);
        }
    }
    // The new session is opened outside the lock, so a slow open does not hold up other leases
    // returning their sessions.
    return Lease(*this, open_(), false);
}

void ConnectionPool::giveBack(std::unique_ptr<SqlConnection> connection) {
    // The rollback means a session never goes back to the pool with a transaction still open. A
    // session that broke is dropped instead of being kept.
    connection->rollback();
    if (!connection->isUsable())
        return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

std::unique_ptr<ConnectionPool> openDatabase(std::string_view location) {
    ConnectionPool::Opener open;
    if (location.starts_with("sqlite:")) {
        // The 7 characters skipped are "sqlite:"; the rest is the file path.
        const std::string path(location.substr(7));
        open = [path] { return std::make_unique<SqliteConnection>(path); };
    } else if (location.starts_with("postgresql://") || location.starts_with("postgres://")) {
        const std::string url(location);
        open = [url] { return std::make_unique<PostgresConnection>(url); };
    } else {
        throw std::invalid_argument("the database is sqlite:PATH or a postgresql:// URL");
    }
    auto pool = std::make_unique<ConnectionPool>(std::move(open));
    migrateSchema(*pool->acquire());
    return pool;
}

} // namespace journal::storage
