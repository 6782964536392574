/*
 * Packs journal rows into three growing buffers: one fixed record per row, all texts end to end in
 * one string, and all crew ids in one vector. visit rebuilds each row with views into these
 * buffers. The views therefore stay valid only until the copies are added to, cleared or shrunk.
 */
#include "protocol/ServiceRowCopies.h"

namespace journal::protocol {

void ServiceRowCopies::add(const storage::ServiceRow& row) {
    // Offsets are taken before appending. A first row with texts of 2, 3 and 4 characters starts
    // at 0, and the next row starts at 9.
    rows_.push_back({row.id, row.start, row.finish, static_cast<std::uint32_t>(row.machineTitle.size()),
                     static_cast<std::uint32_t>(row.workshopTitle.size()),
                     static_cast<std::uint32_t>(row.description.size()), texts_.size(), crews_.size()});
    texts_.append(row.machineTitle).append(row.workshopTitle).append(row.description);
    crews_.insert(crews_.end(), row.repairmanIds.begin(), row.repairmanIds.end());
}

void ServiceRowCopies::visit(const std::function<void(const storage::ServiceRow&)>& visit) const {
    const std::string_view texts(texts_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Copied& copied = rows_[i];
        // A row's crew ends where the next row's crew begins, or at the buffer's end for the last
        // row.
        const std::size_t crewEnd = i + 1 < rows_.size() ? rows_[i + 1].crewBegin : crews_.size();
        storage::ServiceRow row;
        row.id = copied.id;
        row.start = copied.start;
        row.finish = copied.finish;
        row.machineTitle = texts.substr(copied.textBegin, copied.machineTitleLength);
        row.workshopTitle = texts.substr(copied.textBegin + copied.machineTitleLength, copied.workshopTitleLength);
        row.description = texts.substr(copied.textBegin + copied.machineTitleLength + copied.workshopTitleLength,
                                       copied.descriptionLength);
        row.repairmanIds = std::span(crews_).subspan(copied.crewBegin, crewEnd - copied.crewBegin);
        visit(row);
    }
}

std::size_t ServiceRowCopies::bytes() const {
    // Counts capacity, not size, so memory kept after clear is still reported.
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

} // namespace journal::protocol
