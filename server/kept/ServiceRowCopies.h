#pragma once

#include "storage/ServiceRow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace journal::kept {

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
    static constexpr auto numberFields = storage::fieldsOf<storage::NumberField>();
    static constexpr auto textFields = storage::fieldsOf<storage::TextField>();
    static constexpr auto timeFields = storage::fieldsOf<storage::TimeField>();
    static constexpr auto optionalTimeFields = storage::fieldsOf<storage::OptionalTimeField>();
    static constexpr auto crewFields = storage::fieldsOf<storage::CrewField>();
    static_assert(crewFields.size() == 1, "the crews are copied one after another, one a row");

    struct Copied {
        std::array<storage::RecordId, numberFields.size()> numbers;
        std::array<DateTime, timeFields.size()> times;
        std::array<std::optional<DateTime>, optionalTimeFields.size()> optionalTimes;
        // Neither database holds a text of more than 1 GiB.
        std::array<std::uint32_t, textFields.size()> textLengths;
        std::size_t textBegin = 0; // of its texts, one after another in texts_
        std::size_t crewBegin = 0;
    };

    std::vector<Copied> rows_;
    std::string texts_;
    std::vector<storage::RecordId> crews_;
};

} // namespace journal::kept
