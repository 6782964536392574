/*
 * Refuses an edit whose record changed after the workstation last read it, and records what each
 * workstation reads as the base for its later edits. The rule table maps each guarded command to a
 * record kind and a role. check acts only on Edits and remember only on Opens and Lists, both
 * keyed by the client's address in the shared EditBases. Protocol calls check before a command's
 * handler and remember after it, in the same transaction, so a base and the answer it came with
 * stem from one state.
 */
#include "protocol/OverwriteGuard.h"

#include "conflicts/LaterChange.h"
#include "protocol/Refusal.h"

#include <algorithm>
#include <array>

namespace journal::protocol {
namespace {

using storage::RecordKind;

// What a command reads or edits: the record a journal record's editor opens with, a directory's list its editors
// take their rows from, the record an edit changes.
enum class Role { Opens, Lists, Edits };

struct Rule {
    std::string_view command;
    RecordKind kind;
    Role role;
    std::string_view idMember; // for Opens and Edits
};

constexpr std::array<Rule, 17> rules = {{
    {"uid_service", RecordKind::Service, Role::Opens, "id_service"},
    {"edit_service", RecordKind::Service, Role::Edits, "id_service"},
    {"all_machine", RecordKind::Machine, Role::Lists, {}},
    {"search_machine", RecordKind::Machine, Role::Lists, {}},
    {"sort_machine", RecordKind::Machine, Role::Lists, {}},
    {"delete_machine", RecordKind::Machine, Role::Lists, {}},
    {"edit_machine", RecordKind::Machine, Role::Edits, "id_machine"},
    {"all_workshop", RecordKind::Workshop, Role::Lists, {}},
    {"search_workshop", RecordKind::Workshop, Role::Lists, {}},
    {"sort_workshop", RecordKind::Workshop, Role::Lists, {}},
    {"delete_workshop", RecordKind::Workshop, Role::Lists, {}},
    {"edit_workshop", RecordKind::Workshop, Role::Edits, "id_workshop"},
    {"all_repairman", RecordKind::Repairman, Role::Lists, {}},
    {"search_repairman", RecordKind::Repairman, Role::Lists, {}},
    {"sort_repairman", RecordKind::Repairman, Role::Lists, {}},
    {"delete_repairman", RecordKind::Repairman, Role::Lists, {}},
    {"edit_repairman", RecordKind::Repairman, Role::Edits, "id_repairman"},
}};

// A linear search of the table. An unlisted command gives nullptr, which both check and remember
// skip.
const Rule* ruleOf(std::string_view command) {
    const auto found =
        std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.command == command; });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace

void OverwriteGuard::check(std::string_view command, const CommandInput& input, storage::SqlConnection& sql,
                           const std::string& client) const {
    const Rule* rule = ruleOf(command);
    // Without a client address there is no workstation to hold a base for, so the edit goes ahead
    // unchecked.
    if (rule == nullptr || rule->role != Role::Edits || client.empty())
        return;
    const storage::RecordId record = input.recordId(rule->idMember);
    const auto base = bases_.baseOf(client, rule->kind, record);
    if (!base)
        return;
    // A change found after the base refuses the edit before the handler runs, so nothing of the
    // edit is written.
    if (const auto change = conflicts::laterChange(sql, rule->kind, record, *base, client))
        throw Refusal(conflicts::overwriteRefusal(rule->kind, record, *change, input.formats()));
}

void OverwriteGuard::remember(std::string_view command, const CommandInput& input, storage::SqlConnection& sql,
                              const std::string& client, std::optional<long long> latestChange) {
    const Rule* rule = ruleOf(command);
    if (rule == nullptr || rule->role == Role::Edits || client.empty())
        return;
    // An editor opening one record takes that record as its base. A list read, including the
    // delete commands, takes the kind as a whole as its base, which an empty record id stands for.
    const auto record =
        rule->role == Role::Opens ? std::optional(input.recordId(rule->idMember)) : std::optional<storage::RecordId>();
    bases_.remember(client, rule->kind, record, latestChange ? *latestChange : conflicts::latestChangeNumber(sql));
}

} // namespace journal::protocol
