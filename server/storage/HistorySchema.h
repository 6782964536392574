#pragma once

#include "storage/SqlConnection.h"

#include <string>

namespace journal::storage {

// The script that adds the history of changes: its table, and the triggers that record the changes made beside the
// server (with sqlite3 or psql). The server records its own changes itself, with the client's address, and marks
// them so that these triggers stay silent (see RecordedChange).
std::string historyScript(SqlDialect dialect);

} // namespace journal::storage
