#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <string_view>

namespace journal {

// Plain bytes compressed on their own: raw deflate ending on a full flush, byte-aligned and referring to nothing
// before it, so that it can stand anywhere in a gzip stream, be compressed on any thread and be kept for the next
// answer that holds the same bytes.
struct DeflatedPiece {
    std::string bytes;
    std::uint32_t crc = 0; // CRC-32 of the plain bytes
    std::size_t plainBytes = 0;
};

// Best compresses as well as pays on a plant's network; Quick more than twice as fast, for an answer that waits for
// bytes that will be compressed again at their best for the answers after it.
enum class Effort { Best, Quick };

DeflatedPiece deflated(std::string_view plain, Effort effort = Effort::Best);
// The same on a thread of a pool shared by all answers: pieces of one answer are compressed on several cores at
// once. `plain` is handed back with the result, for its room to be written into again.
struct DeflatedLater {
    DeflatedPiece piece;
    std::string plain;
};
std::future<DeflatedLater> deflatedLater(std::string plain);
// The same for a piece several answers take from the result. One compressed Quick is for an answer waiting now and
// goes first; one compressed Best is for later answers and waits until no answer does.
std::shared_future<DeflatedPiece> deflatedToKeep(std::string plain, Effort effort = Effort::Best);

// One gzip stream (RFC 1952) made of deflated pieces: the header, the pieces one after another, the trailer.
class GzipStream {
public:
    static std::string header();
    void add(const DeflatedPiece& piece);
    // An empty final block, then the CRC-32 and length of all the pieces' plain bytes.
    std::string trailer() const;

private:
    std::uint32_t crc_ = 0;
    std::size_t plainBytes_ = 0;
};

// The plain bytes of a gzip stream; throws std::runtime_error for anything else.
std::string gunzipped(std::string_view stream);

} // namespace journal
