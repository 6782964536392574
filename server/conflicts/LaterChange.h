#pragma once

#include "storage/RecordContent.h"
#include "storage/Records.h"
#include "storage/SqlConnection.h"
#include "text/DateTimeFormat.h"

#include <optional>
#include <string>

namespace journal::conflicts {

// The number of the history's latest change in this transaction's snapshot; 0 while it holds none.
long long latestChangeNumber(storage::SqlConnection& sql);

// A change of a record that an edit based on an earlier state would silently overwrite.
struct LaterChange {
    long long number = 0;
    DateTime at; // UTC
    std::optional<std::string> address;
    bool direct = false;  // made beside the server, with the database's own tool
    bool deleted = false; // the record is gone with it
};

// The latest change of the record after `base` that `address` did not make through the server: another
// workstation's, one made on the server (an undo, an import) or beside it. One look-up of the history's index.
std::optional<LaterChange> laterChange(storage::SqlConnection& sql, storage::RecordKind kind, storage::RecordId record,
                                       long long base, const std::string& address);

// What the workstation is told instead of saving: who changed or deleted the record and when, and what to do.
std::string overwriteRefusal(storage::RecordKind kind, storage::RecordId record, const LaterChange& change,
                             const ServerFormats& formats);

} // namespace journal::conflicts
