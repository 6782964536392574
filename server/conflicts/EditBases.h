#pragma once

#include "storage/RecordContent.h"
#include "storage/Records.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

namespace journal::conflicts {

// What each workstation's next edit is based on, by its address: the number of the history's latest change in the
// answer it read a journal record from (to open it for editing), or a directory's list from (its editors take the
// row from the list). Kept for the latest `mostKept` answers; a base forgotten, or never seen since the server
// started, is no base.
class EditBases {
public:
    static constexpr std::size_t mostKept = 4096;

    // `record` for an answer of one record; none for a list of the kind.
    void remember(const std::string& address, storage::RecordKind kind, std::optional<storage::RecordId> record,
                  long long latestChange);
    // The base of an edit of `record`: the answer of that record for a journal record, the kind's latest list for
    // a directory's.
    std::optional<long long> baseOf(const std::string& address, storage::RecordKind kind,
                                    storage::RecordId record) const;

private:
    using Key = std::tuple<std::string, storage::RecordKind, storage::RecordId>; // record 0 for a list
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Base {
        Key key;
        long long latestChange;
    };

    mutable std::mutex mutex_;
    std::list<Base> bases_; // the latest first
    std::unordered_map<Key, std::list<Base>::iterator, KeyHash> byKey_;
};

} // namespace journal::conflicts
