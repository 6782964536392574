/*
 * Packs journal rows into flat storage so they outlive the reader's buffers. The fixed fields of
 * each row go into a Copied, all text fields go back to back into one string, and all crews go
 * back to back into one vector. visit rebuilds a single ServiceRow per copy, with views into those
 * buffers, and hands it to the callback. clear empties the buffers but keeps their capacity for
 * the next batch.
 */
#include "kept/ServiceRowCopies.h"

namespace journal::kept {

void ServiceRowCopies::add(const storage::ServiceRow& row) {
    Copied& copied = rows_.emplace_back();
    for (std::size_t i = 0; i < numberFields.size(); ++i)
        copied.numbers[i] = row.*numberFields[i];
    for (std::size_t i = 0; i < timeFields.size(); ++i)
        copied.times[i] = row.*timeFields[i];
    for (std::size_t i = 0; i < optionalTimeFields.size(); ++i)
        copied.optionalTimes[i] = row.*optionalTimeFields[i];
    copied.textBegin = texts_.size();
    for (std::size_t i = 0; i < textFields.size(); ++i) {
        // Lengths are stored as 32 bits, so visit can find each text's start by adding up the
        // lengths before it.
        copied.textLengths[i] = static_cast<std::uint32_t>((row.*textFields[i]).size());
        texts_.append(row.*textFields[i]);
    }
    copied.crewBegin = crews_.size();
    // The single crew field's length is not stored; visit finds it from the next row's crewBegin.
    const std::span<const storage::RecordId> crew = row.*crewFields[0];
    crews_.insert(crews_.end(), crew.begin(), crew.end());
}

void ServiceRowCopies::visit(const std::function<void(const storage::ServiceRow&)>& visit) const {
    const std::string_view texts(texts_);
    storage::ServiceRow row;
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const Copied& copied = rows_[at];
        for (std::size_t i = 0; i < numberFields.size(); ++i)
            row.*numberFields[i] = copied.numbers[i];
        for (std::size_t i = 0; i < timeFields.size(); ++i)
            row.*timeFields[i] = copied.times[i];
        for (std::size_t i = 0; i < optionalTimeFields.size(); ++i)
            row.*optionalTimeFields[i] = copied.optionalTimes[i];
        std::size_t textBegin = copied.textBegin;
        for (std::size_t i = 0; i < textFields.size(); ++i) {
            // The texts sit in field order, so each one begins where the previous one ended.
            row.*textFields[i] = texts.substr(textBegin, copied.textLengths[i]);
            textBegin += copied.textLengths[i];
        }
        // The last row's crew runs to the end of crews_.
        const std::size_t crewEnd = at + 1 < rows_.size() ? rows_[at + 1].crewBegin : crews_.size();
        row.*crewFields[0] = std::span(crews_).subspan(copied.crewBegin, crewEnd - copied.crewBegin);
        // The same row object is refilled for each copy, so its views hold only during this call.
        visit(row);
    }
}

std::size_t ServiceRowCopies::bytes() const {
    return rows_.capacity() * sizeof(Copied) + texts_.capacity() + crews_.capacity() * sizeof(storage::RecordId);
}

void ServiceRowCopies::clear() {
    rows_.clear();
    texts_.clear();
    crews_.clear();
}

void ServiceRowCopies::shrinkToFit() {
    rows_.shrink_to_fit();
    texts_.shrink_to_fit();
    crews_.shrink_to_fit();
}

} // namespace journal::kept
