#pragma once

#include "kept/KeptText.h"
#include "storage/Records.h"
#include "storage/ServiceRow.h"
#include "text/DateTimeFormat.h"
#include "text/JsonWriter.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace journal::kept {

// Writes journal records as the list's items, each one's members sorted by name as a dumped document has them.
class RecordWriter {
public:
    RecordWriter(const std::vector<storage::Repairman>& repairmen, const ServerFormats& formats);

    // As the next value of `out`.
    void write(JsonWriter& out, const storage::ServiceRow& service);
    // Into `text` on its own, to be kept there: where it lies.
    TextPlace keep(JsonText& text, const storage::ServiceRow& service);

private:
    static constexpr std::size_t columnCount = std::size(storage::journalColumns);
    using Members = std::array<JsonWriter::TextMember, columnCount>;

    Members members(const storage::ServiceRow& service);

    const ServerFormats& formats_;
    std::unordered_map<storage::RecordId, std::string> names_; // "Иванов П. С." by repairman
    std::array<std::string, columnCount> texts_;               // of the members that are no text of the row
};

} // namespace journal::kept
