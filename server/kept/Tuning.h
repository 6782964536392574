#pragma once

#include <cstddef>

namespace journal::kept {

// The kept journal's tuning numbers, each a trade; the bench (bench/server) was measured with these. Numbers of
// the layers below stay with them: the 256 KiB pieces of every answer (JsonText::pieceBytes), the 1 MiB pieces an
// answer is compressed in and the 1 KiB below which it is not (JsonText), zlib's levels (text/Gzip.cpp), the 4,096
// steps the database's log of changes reaches back (written into its triggers by schema 4), the 1,000 ids a
// statement that reads changed records.
struct Tuning {
    // A longer journal is not kept: the server would hold that much memory for as long as it runs.
    static constexpr std::size_t mostKeptBytes = std::size_t(256) << 20;

    // A change to more than a share of the records (at least a few) is read afresh rather than followed record by
    // record: past it, reading the changed records one statement per thousand costs more than reading them all.
    static constexpr std::size_t changedShareReadAfresh = 4;
    static constexpr std::size_t fewChangedRecords = 64;

    // Followed this many changes, a journal holds as many texts, and an order as many stores of keys, some of them
    // stale: they are copied into one. More saves less copying and holds more stale memory.
    static constexpr std::size_t mostGenerations = 64;
    // The texts are copied into one also once this share of their bytes (at least a few KiB) is stale...
    static constexpr std::size_t staleTextShare = 4;
    static constexpr std::size_t fewStaleTextBytes = std::size_t(64) << 10;
    // ...and an order's keys once this share of them (at least a few) is stale.
    static constexpr std::size_t staleKeyShare = 4;
    static constexpr std::size_t fewStaleKeys = 64;

    // The rows of the latest changes are kept, so that an order asked later follows them without reading the
    // changed records again: at most this many changes, in at most this share of the journal's memory (at least a
    // MiB). The journal window asks the journal after every save, and a column's order only when it is sorted.
    static constexpr std::size_t keptChanges = 4;
    static constexpr std::size_t changeMemoryShare = 8;
    static constexpr std::size_t fewChangeBytes = std::size_t(1) << 20;

    // A sorted order's records lie scattered over the kept text: the copy asks memory for a record's text this many
    // records before it is copied, and for where it lies twice as many before. Too near, the wait is not hidden;
    // too far, what was asked for is evicted again (8 to 32 measured the same).
    static constexpr std::size_t prefetchRecords = 16;

    // Where a kept record lies is found by a table over the span of the numbers while the span is at most this
    // many times the records (plus some), else by a binary search: only deleted records leave gaps.
    static constexpr std::size_t positionTableSpan = 4;
    static constexpr std::size_t positionTableSlack = 1024;
    // Whether a record is one of those a change touched is found by a bitmap over the span of their numbers while
    // it is at most this many bits a record (plus some), else by a binary search.
    static constexpr std::size_t changedBitmapSpan = 64;
    static constexpr std::size_t changedBitmapSlack = std::size_t(1) << 16;

    // The journal in the order of its numbers is kept compressed in blocks of about this many bytes: a change
    // compresses again the blocks it touched; smaller blocks compress worse.
    static constexpr std::size_t compressedBlockBytes = std::size_t(1) << 20;
    // Other long lists' compressed answers are kept whole, up to this many bytes in all: with the blocks, less than
    // a sixth of a 100,000-record kept journal, and room for the two or three orders a plant's users sort by. A
    // shorter answer compresses in less time than it takes to look after.
    static constexpr std::size_t mostCompressedAnswerBytes = std::size_t(3) << 20;
    static constexpr std::size_t leastCompressedAnswerBytes = std::size_t(16) << 10;

    // The rows read on one thread go to the writing thread in batches: fewer rows a batch cost more hand-overs,
    // more hold more memory, and the reader waits once all batches are full.
    static constexpr std::size_t relayBatches = 4;
    static constexpr std::size_t relayBatchRows = 512;
};

} // namespace journal::kept
