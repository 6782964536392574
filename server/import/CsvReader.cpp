/*
 * Reads spreadsheet CSV into UTF-8 records. The constructor first scans the whole file to reject
 * binary data and settle the encoding, then rewinds, picks the separator from the first non-blank
 * line and parses that line as the header through the record parser. After that, next() pulls
 * records, nextRecord() builds one record from as many physical lines as an open quote spans, and
 * nextLine() strips line ends and the byte order mark and converts Windows-1251. line_ and
 * pending_ are shared by all three: pending_ replays a line already read.
 */
#include "import/CsvReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace journal::importing {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<char, 3> separators = {';', ',', '\t'};

// Windows-1251's upper half below the Cyrillic alphabet (0x80..0xBF); 0x98 is unassigned.
constexpr std::array<char16_t, 64> windows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Emits one, two or three bytes; callers pass nothing above U+FFFF, so no four-byte form is
// needed. Example: U+0410 is below 0x800, so it becomes 0xC0|0x10 = 0xD0, then 0x80|0x10 = 0x90.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The separator used most outside quotes in the header line; `;`, the Russian spreadsheets' own, when none is.
char separatorOf(std::string_view headerLine) {
    std::array<std::size_t, separators.size()> counts{};
    bool quoted = false;
    for (const char c : headerLine) {
        // Separators inside quoted header cells do not count. A doubled quote toggles twice and
        // leaves the state unchanged.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            for (std::size_t i = 0; i < separators.size(); ++i)
                counts[i] += c == separators[i] ? 1 : 0;
    }
    // max_element returns the first of equal counts, so ties go to `;`, then `,`, then tab. For
    // `a,b;c` both counts are 1 and `;` wins.
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ';' : separators[static_cast<std::size_t>(most - counts.begin())];
}

} // namespace

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x80..0xC1 are continuation bytes or would start overlong two-byte forms, and 0xF5
        // and above would exceed U+10FFFF. A length of 0 rejects them at once.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Rejects overlong forms by the smallest value each length may carry. For example, E0 80
        // 80 decodes to 0, which is below 0x800.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string windows1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Most Cyrillic takes two bytes. The characters from the table above 0x7FF take three, and the
    // string then grows past this reservation.
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // The table covers 0x80..0xBF by the byte minus 0x80. Bytes from 0xC0 up map in order from
        // U+0410.
        if (b < 0x80)
            out += byte;
        else if (b < 0xC0)
            appendUtf8(out, windows1251High[b - 0x80]);
        else
            appendUtf8(out, 0x0410 + (b - 0xC0)); // А..я in order
    }
    return out;
}

CsvReader::CsvReader(const std::filesystem::path& file, CsvEncoding encoding)
    : in_(file, std::ios::binary)
    , encoding_(encoding) {
    if (!in_)
        throw CsvFileError("файл " + file.string() + " не открывается: " + std::strerror(errno));
    // Read through once first, a line at a time (a line end never splits a character of either encoding): for
    // bytes no text has, and for the encoding.
    const bool detect = encoding_ == CsvEncoding::Detect;
    // Detection starts by assuming UTF-8. The first line that fails switches to Windows-1251, and
    // the condition below then skips the UTF-8 check for every later line.
    if (detect)
        encoding_ = CsvEncoding::Utf8;
    std::size_t line = 0;
    for (std::string bytes; std::getline(in_, bytes);) {
        ++line;
        // The NUL check runs on every line, whatever the encoding.
        if (bytes.find('\0') != std::string::npos)
            throw CsvFileError("это не CSV-файл: в нём есть двоичные данные");
        if (encoding_ != CsvEncoding::Utf8 || isUtf8(bytes))
            continue;
        // Text that is not UTF-8 would reach the database, and every answer that lists it, as it is.
        if (!detect)
            throw CsvFileError("строка " + std::to_string(line) + " не в кодировке UTF-8");
        encoding_ = CsvEncoding::Windows1251;
    }
    // The scan ended at end of file, which sets failbit. Without clear() the seek and every later
    // read would fail.
    in_.clear();
    in_.seekg(0);
    std::optional<std::string> first;
    // Lines holding only blanks and tabs before the header are skipped.
    while ((first = nextLine()) && first->find_first_not_of(" \t") == std::string::npos) {
    }
    if (!first)
        throw CsvFileError("файл пуст: в нём нет строки заголовков");
    separator_ = separatorOf(*first);
    // nextLine counts the header's line once now and again when pending_ replays it. Stepping back
    // keeps the header's number, and every later one, right.
    line_ -= 1;
    // The header goes through the same reader as the records, quotes and all.
    pending_ = std::move(*first);
    // pending_ holds a non-blank line, so nextRecord yields a record. A quote left open in the
    // header still pulls the following lines, or throws at end of file.
    header_ = nextRecord()->fields;
}

std::optional<std::string> CsvReader::nextLine() {
    if (pending_) {
        ++line_;
        return std::exchange(pending_, std::nullopt);
    }
    std::string bytes;
    if (!std::getline(in_, bytes))
        return std::nullopt;
    ++line_;
    // Strips the CR of CRLF files. A CR inside a quoted field is therefore lost, and the line
    // break becomes a lone `\n`.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    if (line_ == 1 && bytes.starts_with(byteOrderMark))
        bytes.erase(0, byteOrderMark.size());
    return encoding_ == CsvEncoding::Windows1251 ? windows1251ToUtf8(bytes) : bytes;
}

std::optional<CsvRecord> CsvReader::next() {
    bool blankBefore = false;
    for (;;) {
        std::optional<CsvRecord> record = nextRecord();
        // A row of empty cells, as spreadsheets leave below a table, is a blank line too.
        if (!record || std::any_of(record->fields.begin(), record->fields.end(),
                                   [](const std::string& field) { return !field.empty(); })) {
            // The record may also carry the flag from empty lines that nextRecord skipped itself.
            if (record)
                record->afterBlankLine = record->afterBlankLine || blankBefore;
            return record;
        }
        blankBefore = true;
    }
}

std::optional<CsvRecord> CsvReader::nextRecord() {
    std::optional<std::string> text;
    bool blankBefore = false;
    // Only truly empty lines are skipped here. A line of spaces yields a record with one non-empty
    // field.
    while ((text = nextLine()) && text->empty())
        blankBefore = true;
    if (!text)
        return std::nullopt;
    // Starts with one empty field, so a line with n separators yields n+1 fields; `line` is where
    // the record begins.
    CsvRecord record{line_, {std::string()}, blankBefore};
    bool quoted = false;
    for (;;) {
        for (std::size_t i = 0; i < text->size(); ++i) {
            const char c = (*text)[i];
            std::string& field = record.fields.back();
            // Inside quotes, `""` gives one quote and a lone quote closes. Outside, a quote opens
            // anywhere in a field, so `a"b"c` reads as `abc`.
            if (quoted) {
                if (c != '"')
                    field += c;
                else if (i + 1 < text->size() && (*text)[i + 1] == '"')
                    field += (*text)[++i];
                else
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == separator_) {
                record.fields.emplace_back();
            } else {
                field += c;
            }
        }
        // A quote still open at the end of a line continues the field on the next physical line.
        if (!quoted)
            return record;
        text = nextLine();
        // The error names the line the record began on, not the end of the file.
        if (!text)
            throw CsvFileError("строка " + std::to_string(record.line) +
                               ": кавычка открыта и не закрыта до конца файла");
        // Joins the two physical lines with `\n` before the next line is parsed into the same
        // field.
        record.fields.back() += '\n';
    }
}

} // namespace journal::importing
