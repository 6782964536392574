/*
 * Keeps the latest edit bases as a list ordered latest first, with a hash map from each key to its
 * place in the list, both guarded by one mutex. remember moves a key to the front and drops the
 * oldest once more than mostKept are held; baseOf looks a key up without reordering.
 */
#include "conflicts/EditBases.h"

#include <functional>

namespace journal::conflicts {

std::size_t EditBases::KeyHash::operator()(const Key& key) const {
    const auto& [address, kind, record] = key;
    // Mixes the record and the kind before XOR with the address's hash, so two keys that differ
    // only in kind or record still hash apart.
    return std::hash<std::string>()(address) ^ (std::hash<long long>()(record) * 31 + static_cast<std::size_t>(kind));
}

void EditBases::remember(const std::string& address, storage::RecordKind kind, std::optional<storage::RecordId> record,
                         long long latestChange) {
    // A list is stored under record 0.
    Key key{address, kind, record.value_or(0)};
    const std::lock_guard lock(mutex_);
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
        bases_.erase(found->second);
        byKey_.erase(found);
    }
    bases_.push_front({key, latestChange});
    byKey_.emplace(std::move(key), bases_.begin());
    // Past mostKept, the oldest entry at the back is dropped from both the map and the list.
    if (bases_.size() > mostKept) {
        byKey_.erase(bases_.back().key);
        bases_.pop_back();
    }
}

std::optional<long long> EditBases::baseOf(const std::string& address, storage::RecordKind kind,
                                           storage::RecordId record) const {
    // Only a journal record is looked up by its own id; an edit of a directory's row takes its
    // kind's list base, stored under 0.
    const Key key{address, kind, kind == storage::RecordKind::Service ? record : 0};
    const std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        return std::nullopt;
    return found->second->latestChange;
}

} // namespace journal::conflicts
