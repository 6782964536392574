#pragma once

#include "storage/SqlConnection.h"
#include "text/DateTimeFormat.h"

#include <cstddef>
#include <optional>
#include <string>

namespace journal::migration {

// Where the answers of one list command first differ.
struct ListMismatch {
    std::string command;
    std::size_t offset = 0;
    std::string source; // the text around the offset in each answer
    std::string target;
};

// Compares, byte for byte, what a server on each database answers to every list command: the journal, the three
// directories and the editor's pick lists.
std::optional<ListMismatch> compareLists(storage::SqlConnection& source, storage::SqlConnection& target,
                                         const ServerFormats& formats);

} // namespace journal::migration
