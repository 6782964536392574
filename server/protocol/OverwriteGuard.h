#pragma once

#include "conflicts/EditBases.h"
#include "protocol/CommandInput.h"
#include "storage/SqlConnection.h"

#include <string>
#include <string_view>

namespace journal::protocol {

// Keeps an edit from silently overwriting what another workstation, or anybody beside the server, changed in the
// record after this workstation read it. Where nothing is known of what the edit is based on, it is taken.
class OverwriteGuard {
public:
    // In the command's transaction, before it runs: refuses an edit of a record changed since its base.
    void check(std::string_view command, const CommandInput& input, storage::SqlConnection& sql,
               const std::string& client) const;
    // In the command's transaction, once it answered: what the workstation read becomes its next edits' base, the
    // history's latest change as read with the answer's state, or else read now.
    void remember(std::string_view command, const CommandInput& input, storage::SqlConnection& sql,
                  const std::string& client, std::optional<long long> latestChange);

private:
    conflicts::EditBases bases_;
};

} // namespace journal::protocol
