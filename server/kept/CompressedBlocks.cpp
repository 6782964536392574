#include "kept/CompressedBlocks.h"

#include "kept/Tuning.h"

#include <algorithm>

namespace journal::kept {
namespace {

// Where the records numbered from `first` up to `end` (none: to the last) begin and end in `records`.
std::pair<std::size_t, std::size_t> recordsBetween(const std::vector<KeptRecord>& records, storage::RecordId first,
                                                   const storage::RecordId* end) {
    const auto byId = [](const KeptRecord& record, storage::RecordId id) { return record.id < id; };
    const auto begin = std::lower_bound(records.begin(), records.end(), first, byId);
    const auto stop = end ? std::lower_bound(begin, records.end(), *end, byId) : records.end();
    return {static_cast<std::size_t>(begin - records.begin()), static_cast<std::size_t>(stop - records.begin())};
}

} // namespace

std::shared_ptr<const CompressedBlocks> CompressedBlocks::write(JsonWriter& out, const KeptRecords& records,
                                                                const CompressedBlocks* before) {
    auto next = std::make_shared<CompressedBlocks>();
    next->state_ = records.state;
    const std::vector<KeptRecord>& all = records.records;
    // Blocks made anew reach from the first record not yet written to the next block kept, or to the end.
    std::vector<Block> kept = before ? before->blocks_ : std::vector<Block>();
    std::size_t at = 0;
    std::string plain;
    std::vector<std::pair<std::size_t, std::string>> anew; // each block's index and plain text
    const auto compressAnew = [&](std::size_t end) {
        while (at < end) {
            Block block{all[at].id, at == 0, {}};
            plain.clear();
            for (; at < end && (plain.empty() || plain.size() < Tuning::compressedBlockBytes); ++at) {
                if (at > 0)
                    plain += ',';
                plain += records.bytesOf(all[at]);
            }
            // This answer waits for the block: it goes out compressed quickly, and the next answers take it
            // compressed at its best, made once this answer's blocks are (below).
            out.deflatedItems(deflatedToKeep(plain, Effort::Quick));
            anew.emplace_back(next->blocks_.size(), std::move(plain));
            plain = std::string();
            next->blocks_.push_back(std::move(block));
        }
    };
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const Block& block = kept[index];
        const storage::RecordId* end = index + 1 < kept.size() ? &kept[index + 1].first : nullptr;
        const auto [begin, stop] = recordsBetween(all, block.first, end);
        const bool usable = block.deflated.valid() && begin < stop && block.leading == (begin == 0);
        if (!usable)
            continue;
        compressAnew(begin);
        out.deflatedItems(block.deflated);
        next->blocks_.push_back(block);
        at = stop;
    }
    compressAnew(all.size());
    for (auto& [index, text] : anew)
        next->blocks_[index].deflated = deflatedToKeep(std::move(text), Effort::Best);
    return next;
}

std::shared_ptr<const CompressedBlocks> CompressedBlocks::followed(std::string state,
                                                                   std::span<const storage::RecordId> changed) const {
    auto next = std::make_shared<CompressedBlocks>(*this);
    next->state_ = std::move(state);
    for (const storage::RecordId id : changed) {
        // The block whose numbers hold it: the last that begins at or before it.
        auto block = std::upper_bound(next->blocks_.begin(), next->blocks_.end(), id,
                                      [](storage::RecordId id, const Block& block) { return id < block.first; });
        if (block != next->blocks_.begin())
            std::prev(block)->deflated = {};
        else if (!next->blocks_.empty())
            block->deflated = {}; // before the first: the first's leading record changes
    }
    return next;
}

std::size_t CompressedBlocks::bytes() const {
    std::size_t bytes = 0;
    for (const Block& block : blocks_) {
        if (block.deflated.valid())
            bytes += block.deflated.get().bytes.size();
    }
    return bytes;
}

} // namespace journal::kept
