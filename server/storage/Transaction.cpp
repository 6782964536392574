#include "storage/Transaction.h"

namespace journal::storage {

Transaction::Transaction(SqlConnection& sql, bool forWriting)
    : sql_(sql) {
    sql_.begin(forWriting);
}

Transaction::~Transaction() {
    if (open_)
        sql_.rollback();
}

void Transaction::commit() {
    sql_.commit(); // one that fails is rolled back, as SQLite may keep the transaction open
    open_ = false;
}

} // namespace journal::storage
