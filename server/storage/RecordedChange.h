#pragma once

#include "storage/RecordContent.h"

#include <optional>
#include <span>
#include <string>

namespace journal::storage {

// Who made a change, as the history keeps it.
struct ChangeOrigin {
    std::string address;             // the client's, as the server saw it; empty for none
    std::string command;             // the protocol's command, or the server's own ("undo", "demo", ...)
    std::optional<long long> undoes; // the change an undo takes back
};

// One change of one record, recorded in the history within the change's own transaction: the record's content is
// read before and after it. The server's sessions are marked as its own (see serverSessionScript), so that the
// triggers that record changes made beside the server stay silent.
class RecordedChange {
public:
    // `existing`: the record changed, nullopt for one about to be added.
    RecordedChange(SqlConnection& sql, ChangeOrigin origin, RecordKind kind, std::optional<RecordId> existing);

    // Records what became of record `id`; nothing when it is as it was (not found, nothing done).
    void finish(RecordId id);

private:
    SqlConnection& sql_;
    ChangeOrigin origin_;
    RecordKind kind_;
    std::optional<std::string> before_;
};

// Records the addition of the records `ids` of one kind in one statement, oldest id first: a bulk addition's
// history, as RecordedChange would record them one by one.
void recordAdditions(SqlConnection& sql, const ChangeOrigin& origin, RecordKind kind, std::span<const RecordId> ids);

} // namespace journal::storage
