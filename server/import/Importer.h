#pragma once

#include "import/CsvReader.h"
#include "storage/SqlConnection.h"
#include "text/DateTimeFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace journal::importing {

// What to bring in: a file a directory, any of them.
struct ImportFiles {
    std::optional<std::filesystem::path> workshops;
    std::optional<std::filesystem::path> machines;
    std::optional<std::filesystem::path> repairmen;
    std::optional<std::filesystem::path> journal;
    CsvEncoding encoding = CsvEncoding::Detect;
    bool update = false; // an existing record takes the file's fields; otherwise it is left as it is
};

struct KindCount {
    std::string kind; // "Цеха", "Оборудование", "Ремонтники", "Записи журнала"
    long long added = 0;
    long long updated = 0;
    long long unchanged = 0;
};

struct ImportReport {
    std::vector<KindCount> counts;
    std::vector<std::string> notes;    // columns ignored, encodings taken
    std::vector<std::string> problems; // "FILE, строка N: reason"; any of them and nothing is imported
};

// Brings the files into the journal in the transaction of `sql`: workshops, then machines (whose workshop may come
// from the same call), repairmen, and last the journal's records, which name their machine (by inventory number,
// else by title) and repairmen (by full name) from the database or the same call. A record already there is never
// added twice: a workshop by title, a machine by inventory number or, without one, by title and workshop, a
// repairman by full name (each compared trimmed, without case, Ё as Е), a journal record of the same machine, start
// and description. Checks every row by the protocol's own rules; the caller commits only a report without problems.
// Changes are recorded in the history as the command "import".
ImportReport importRecords(storage::SqlConnection& sql, const ImportFiles& files, const ServerFormats& formats);

// The key records are matched by.
std::string matchKey(std::string_view text);

} // namespace journal::importing
