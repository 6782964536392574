/*
 * Provides the base session's generic helpers. commaSeparated builds placeholder lists, visitRows
 * streams the rows of query() one at a time, and visitIntegerRows adds number parsing on top of
 * visitRows; an engine may override either visitor.
 */
#include "storage/SqlConnection.h"

#include <charconv>

namespace journal::storage {

// For example, item "?" with count 3 gives "?, ?, ?", and count 0 gives an empty string.
std::string commaSeparated(std::string_view item, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text.append(i == 0 ? "" : ", ").append(item);
    return text;
}

void SqlConnection::visitRows(std::string_view sql, const SqlParams& params, const SqlRowVisitor& visit) {
    std::vector<SqlCell> cells;
    for (const SqlRow& row : query(sql, params)) {
        cells.assign(row.begin(), row.end());
        visit(cells);
    }
}

void SqlConnection::visitIntegerRows(std::string_view sql, const SqlParams& params, const SqlIntegerRowVisitor& visit) {
    std::vector<long long> numbers;
    visitRows(sql, params, [&](std::span<const SqlCell> row) {
        numbers.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const SqlCell& cell = row[i];
            const char* end = cell ? cell->data() + cell->size() : nullptr;
            // An empty cell is tested on its own because from_chars then stops at its end, so the
            // end check alone would let it through.
            if (!cell || std::from_chars(cell->data(), end, numbers[i]).ptr != end || cell->empty())
                throw StorageError("the database holds a broken number");
        }
        visit(numbers);
    });
}

} // namespace journal::storage
