#include "storage/Transaction.h"

namespace journal::storage {

Transaction::Transaction(SqlConnection& sql, bool forWriting)
    : sql_(&sql) {
    sql_->begin(forWriting);
}

Transaction::Transaction(ConnectionPool& pool, bool forWriting) {
    for (;;) {
        ConnectionPool::Lease lease = pool.acquire();
        try {
            lease->begin(forWriting);
        } catch (const DatabaseUnavailable&) {
            if (!lease.wasIdle() || lease->isUsable())
                throw;
            continue; // a broken session is not given back
        }
        lease_.emplace(std::move(lease));
        sql_ = &**lease_;
        return;
    }
}

Transaction::~Transaction() {
    if (open_)
        sql_->rollback();
}

void Transaction::commit() {
    sql_->commit(); // one that fails is rolled back, as SQLite may keep the transaction open
    open_ = false;
}

} // namespace journal::storage
