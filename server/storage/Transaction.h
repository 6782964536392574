#pragma once

#include "storage/ConnectionPool.h"
#include "storage/SqlConnection.h"

#include <optional>

namespace journal::storage {

// One transaction: begun here, committed on request, rolled back when it ends otherwise (an exception unwinding, a
// refusal).
class Transaction {
public:
    // On a session the caller holds.
    Transaction(SqlConnection& sql, bool forWriting);
    // On a session of `pool`, held until the transaction ends. A pooled session that the database dropped while it
    // was idle (PostgreSQL restarted) fails its BEGIN before anything of the caller's was sent: it is let go of and
    // the transaction begun on the next one.
    Transaction(ConnectionPool& pool, bool forWriting);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    SqlConnection& sql() const { return *sql_; }
    void commit();

private:
    std::optional<ConnectionPool::Lease> lease_;
    SqlConnection* sql_ = nullptr;
    bool open_ = true;
};

} // namespace journal::storage
