#pragma once

#include "storage/SqlConnection.h"

#include <string>

namespace journal::storage {

// The script that adds the history of changes: its table, and the triggers that record the changes made beside the
// server (with sqlite3 or psql). The server records its own changes itself, with the client's address (see
// RecordedChange); its sessions are marked as the server's, and these triggers stay silent for them.
std::string historyScript(SqlDialect dialect);

// What marks a session as the server's, run once when it opens: SQLite attaches an empty database in memory under
// the mark's name, PostgreSQL sets the mark as the session's setting journal.history_origin. Neither writes anything.
std::string serverSessionScript(SqlDialect dialect);

} // namespace journal::storage
