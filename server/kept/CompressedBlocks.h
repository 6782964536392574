#pragma once

#include "kept/KeptRecords.h"
#include "text/Gzip.h"
#include "text/JsonWriter.h"

#include <future>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace journal::kept {

// The journal's records in the order of their numbers as compressed pieces, one block of consecutive records each:
// what every answer in that order sends to a client that takes gzip, compressed once. A change makes only the blocks
// it touched compressed again.
class CompressedBlocks {
public:
    // The blocks of `records` as the items of the array open in `out`, which is written in gzip: those of `before`
    // that still hold the same records as they are, the others compressed quickly while they are written. Returns
    // the blocks for the next answers, those compressed anew at their best once no answer waits for the pool.
    static std::shared_ptr<const CompressedBlocks> write(JsonWriter& out, const KeptRecords& records,
                                                         const CompressedBlocks* before);
    // These blocks after a change to `changed` (ascending): the blocks that held or would hold them are compressed
    // again when next written.
    std::shared_ptr<const CompressedBlocks> followed(std::string state,
                                                     std::span<const storage::RecordId> changed) const;

    const std::string& state() const { return state_; }
    std::size_t bytes() const;

private:
    struct Block {
        storage::RecordId first = 0; // its records are numbered from here to the next block's first
        bool leading = false;        // written without a comma before its first record: the journal's first block
        std::shared_future<DeflatedPiece> deflated; // none once a change touched it
    };

    std::string state_;
    std::vector<Block> blocks_;
};

} // namespace journal::kept
