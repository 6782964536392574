#pragma once

#include "storage/JournalStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace journal::protocol {

// Journal rows with their texts and crews copied: what a reader's views point to changes with its next row.
class ServiceRowCopies {
public:
    void add(const storage::ServiceRow& row);
    // The rows in the order added, their views pointing into these copies.
    void visit(const std::function<void(const storage::ServiceRow&)>& visit) const;
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // Of the memory they hold.
    std::size_t bytes() const;
    void clear();
    // Gives back the room beyond them, for copies kept a while.
    void shrinkToFit();

private:
    struct Copied {
        storage::RecordId id = 0;
        DateTime start;
        std::optional<DateTime> finish;
        // Neither database holds a text of more than 1 GiB.
        std::uint32_t machineTitleLength = 0, workshopTitleLength = 0, descriptionLength = 0;
        std::size_t textBegin = 0; // of its texts, one after another in texts_
        std::size_t crewBegin = 0;
    };

    std::vector<Copied> rows_;
    std::string texts_;
    std::vector<storage::RecordId> crews_;
};

} // namespace journal::protocol
