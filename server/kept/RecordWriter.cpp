/*
 * Writes one journal row as a JSON object whose members follow storage::journalColumns. members
 * turns each column's field into text: it views the row's own text fields directly and formats the
 * rest into the reused buffers in texts_. write passes the members to the JsonWriter, and keep
 * writes into a JsonText and reports where the object landed.
 */
#include "kept/RecordWriter.h"

#include "storage/PersonName.h"
#include "text/UnicodeText.h"

#include <charconv>

namespace journal::kept {
namespace {

// The client's journal table holds at most 1000 characters of the crew.
constexpr std::size_t crewTextLimit = 1000;

} // namespace

RecordWriter::RecordWriter(const std::vector<storage::Repairman>& repairmen, const ServerFormats& formats)
    : formats_(formats) {
    for (const storage::Repairman& repairman : repairmen)
        names_.emplace(repairman.id, storage::shortName(repairman));
}

RecordWriter::Members RecordWriter::members(const storage::ServiceRow& service) {
    Members members;
    for (std::size_t i = 0; i < columnCount; ++i) {
        const storage::JournalColumn& column = storage::journalColumns[i];
        std::string& text = texts_[i];
        std::string_view value = text;
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                // texts_[i] is reused across rows, so its previous row's value is dropped before
                // this row's is formed.
                text.clear();
                if constexpr (std::is_same_v<Field, storage::TextField>) {
                    value = service.*field;
                } else if constexpr (std::is_same_v<Field, storage::NumberField>) {
                    char digits[24];
                    text.assign(digits, std::to_chars(std::begin(digits), std::end(digits), service.*field).ptr);
                } else if constexpr (std::is_same_v<Field, storage::TimeField>) {
                    formats_.appendDateTime(text, service.*field);
                } else if constexpr (std::is_same_v<Field, storage::OptionalTimeField>) {
                    if (service.*field)
                        formats_.appendDateTime(text, *(service.*field));
                } else {
                    for (const storage::RecordId id : service.*field) {
                        if (!text.empty())
                            text += ", ";
                        // operator[] inserts an empty name for an id with no repairman, so such an
                        // id adds only its separator.
                        text += names_[id];
                    }
                    if (text.size() > crewTextLimit)
                        text = leftCharacters(text, crewTextLimit);
                }
                if constexpr (!std::is_same_v<Field, storage::TextField>)
                    value = text;
            },
            column.field);
        // The views point into the row or into texts_, so they last only until the row changes or
        // members runs again.
        members[i] = {column.member, value};
    }
    return members;
}

void RecordWriter::write(JsonWriter& out, const storage::ServiceRow& service) {
    out.object(members(service));
}

TextPlace RecordWriter::keep(JsonText& text, const storage::ServiceRow& service) {
    const std::size_t before = text.size();
    JsonWriter out(text);
    write(out, service);
    // The length is what this call added. lastWritten throws if the object did not land whole in
    // the last piece.
    return KeptText::lastWritten(text, text.size() - before);
}

} // namespace journal::kept
