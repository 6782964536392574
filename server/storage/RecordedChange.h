#pragma once

#include "storage/RecordContent.h"

#include <optional>
#include <string>

namespace journal::storage {

// Who made a change, as the history keeps it.
struct ChangeOrigin {
    std::string address;             // the client's, as the server saw it; empty for none
    std::string command;             // the protocol's command, or the server's own ("undo", "demo", ...)
    std::optional<long long> undoes; // the change an undo takes back
};

// One change of one record, recorded in the history within the change's own transaction: the record's content is
// read before and after it. While the change is made the session is marked as the server's, so that the triggers
// that record changes made beside the server stay silent.
class RecordedChange {
public:
    // `existing`: the record changed, nullopt for one about to be added.
    RecordedChange(SqlConnection& sql, ChangeOrigin origin, RecordKind kind, std::optional<RecordId> existing);
    ~RecordedChange();
    RecordedChange(const RecordedChange&) = delete;
    RecordedChange& operator=(const RecordedChange&) = delete;

    // Records what became of record `id`; nothing when it is as it was (not found, nothing done). Returns the
    // history's number for the change.
    std::optional<long long> finish(RecordId id);

private:
    void mark(bool server);

    SqlConnection& sql_;
    ChangeOrigin origin_;
    RecordKind kind_;
    std::optional<std::string> before_;
    bool marked_ = false;
};

} // namespace journal::storage
