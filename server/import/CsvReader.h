#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace journal::importing {

enum class CsvEncoding { Detect, Utf8, Windows1251 };

// A file that cannot be read as CSV at all; the message is the user's, in Russian.
class CsvFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record of the file: its fields as UTF-8 and the line it begins on, counted from 1.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
    bool afterBlankLine = false; // blank lines came between it and the record before
};

// Reads a CSV file as spreadsheets write it, a record at a time: UTF-8 with or without a byte order mark, or
// Windows-1251 (taken when the bytes are not UTF-8); fields separated by the separator its header line uses (`;`,
// `,` or a tab), quoted with `"`, doubled inside, line breaks kept inside quotes. Blank lines are skipped.
class CsvReader {
public:
    // Throws CsvFileError when the file cannot be opened or holds no header.
    CsvReader(const std::filesystem::path& file, CsvEncoding encoding);

    const std::vector<std::string>& header() const { return header_; }
    CsvEncoding encoding() const { return encoding_; }
    char separator() const { return separator_; }

    // The next record; none at the end. Throws CsvFileError for a quote left open at the end of the file.
    std::optional<CsvRecord> next();

private:
    std::optional<CsvRecord> nextRecord();
    // The next line as UTF-8, without its line end; none at the end of the file.
    std::optional<std::string> nextLine();

    std::ifstream in_;
    CsvEncoding encoding_;
    char separator_ = ';';
    std::size_t line_ = 0;
    std::optional<std::string> pending_; // a line read ahead, given again by nextLine
    std::vector<std::string> header_;
};

bool isUtf8(std::string_view bytes);
std::string windows1251ToUtf8(std::string_view bytes);

} // namespace journal::importing
