#include "kept/JournalOrder.h"

#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using kept::JournalOrder;
using storage::RecordId;

// A record started in the year 2000 plus `year`: the order of the start times is that of `year`.
storage::ServiceRow startedIn(RecordId id, int year) {
    storage::ServiceRow row;
    row.id = id;
    row.start.date.year = 2000 + year;
    return row;
}

std::vector<RecordId> oneTo(RecordId last) {
    std::vector<RecordId> numbers;
    for (RecordId id = 1; id <= last; ++id)
        numbers.push_back(id);
    return numbers;
}

struct Change {
    const char* what;
    std::vector<RecordId> journal;   // ascending
    std::vector<RecordId> changed;   // ascending
    std::vector<RecordId> rewritten; // of `changed`, the ones still there
};

// Each record started in the year of its place in the journal; the changed ones still there start later than all.
const Change changes[] = {
    {"changes across the words of a bitmap", oneTo(300), {1, 63, 64, 65, 127, 128, 200, 300}, {1, 64, 128, 300}},
    {"numbers too sparse for a bitmap", {1, 2, 3, 1'000'000'000}, {2, 1'000'000'000}, {1'000'000'000}},
    {"a new record past the last", {1, 2, 3}, {4}, {4}},
    {"a change before the first", {10, 11}, {5, 11}, {11}},
    {"nothing changed", {1, 2}, {}, {}},
};

TEST(JournalOrderFollowingAChange, HoldsTheRecordsUnchangedInTheirPlacesAndTheChangedAnew) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::vector<RecordId>& journal = change.journal;
        JournalOrder before(storage::ServiceColumn::Start);
        for (std::size_t place = 0; place < journal.size(); ++place)
            before.add(startedIn(journal[place], static_cast<int>(place)));
        before.sort();

        JournalOrder after(before, change.changed);
        for (const RecordId id : change.rewritten)
            after.add(startedIn(id, 1000));
        after.sort();

        std::vector<RecordId> expected;
        for (const RecordId id : journal) {
            if (!std::binary_search(change.changed.begin(), change.changed.end(), id))
                expected.push_back(id);
        }
        expected.insert(expected.end(), change.rewritten.begin(), change.rewritten.end());
        std::vector<RecordId> visited;
        after.visit(false, [&](RecordId id) { visited.push_back(id); });
        EXPECT_EQ(visited, expected);
    }
}

// The row views `description`, which outlives it.
storage::ServiceRow described(RecordId id, std::string_view description) {
    storage::ServiceRow row;
    row.id = id;
    row.description = description;
    return row;
}

TEST(JournalOrderFollowingAChange, MakesKeysAnewOnlyForDescriptionsThatChanged) {
    JournalOrder before(storage::ServiceColumn::Description);
    for (const auto& [id, description] : {std::pair<RecordId, const char*>{1, "Б"}, {2, "в"}, {3, "Г"}, {4, "Д"}})
        before.add(described(id, description));
    before.sort();

    // Both touched, say by a renamed workshop; only the third's description is new.
    JournalOrder after(before, std::vector<RecordId>{2, 3});
    after.add(described(2, "в"));
    after.add(described(3, "а"));
    after.sort();

    std::vector<RecordId> visited;
    after.visit(false, [&](RecordId id) { visited.push_back(id); });
    EXPECT_THAT(visited, ::testing::ElementsAre(3, 1, 2, 4));
    EXPECT_EQ(after.staleKeys(), 1u);
}

} // namespace
} // namespace journal::testing
