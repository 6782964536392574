#pragma once

#include "storage/SqlConnection.h"

#include <stdexcept>
#include <string>

namespace journal::history {

// An undo that cannot be done cleanly; the message, in Russian, names the reason and the change in the way.
class UndoRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes back change `number` in the caller's write transaction: an added record is deleted, an edited one gets its
// content from before the edit back, a deleted one comes back under its old id with its crew. The undo is recorded
// as a change of its own. Returns what was undone, in Russian; throws UndoRefused.
std::string undoChange(storage::SqlConnection& sql, long long number);

} // namespace journal::history
