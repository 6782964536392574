/*
 * Holds a written text in its pieces, and locates, prefetches, sizes and hands out those pieces.
 */
#include "kept/KeptText.h"

#include <stdexcept>

namespace journal::kept {

TextPlace KeptText::lastWritten(const JsonText& text, std::size_t length) {
    const std::vector<std::string>& pieces = text.pieces();
    // For example, a 300-byte last piece and a length of 120 give offset 180. A length longer than
    // the last piece cannot lie whole in it.
    if (pieces.empty() || pieces.back().size() < length)
        throw std::logic_error("a record was not written whole into one piece");
    return {static_cast<std::uint32_t>(pieces.size() - 1), static_cast<std::uint32_t>(pieces.back().size() - length),
            static_cast<std::uint32_t>(length)};
}

void KeptText::prefetch(TextPlace place) const {
    const char* begin = pieces_[place.piece].data() + place.offset;
    // One prefetch per 64 bytes, about one cache line each.
    for (std::uint32_t at = 0; at < place.length; at += 64)
        __builtin_prefetch(begin + at);
}

std::size_t KeptText::bytes() const {
    std::size_t bytes = 0;
    for (const std::string& piece : pieces_)
        bytes += piece.size();
    return bytes;
}

std::vector<std::string> KeptText::takePiecesBefore(std::uint32_t piece) {
    std::vector<std::string> taken;
    // taken_ only advances, so each piece is handed out once.
    for (; taken_ < piece; ++taken_)
        taken.push_back(std::move(pieces_[taken_]));
    return taken;
}

} // namespace journal::kept
