#pragma once

#include "storage/SqlConnection.h"

namespace journal::storage {

// One transaction on a session: begun here, committed on request, rolled back when it ends otherwise (an exception
// unwinding, a refusal).
class Transaction {
public:
    Transaction(SqlConnection& sql, bool forWriting);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    SqlConnection& sql_;
    bool open_ = true;
};

} // namespace journal::storage
