#pragma once

#include "text/JsonWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace journal::kept {

// Where a record's text lies: each record is written whole into one piece.
struct TextPlace {
    std::uint32_t piece = 0;
    std::uint32_t offset = 0; // within the piece
    std::uint32_t length = 0;
};

// A text that journal records were written into, kept in the pieces it was written in.
class KeptText {
public:
    KeptText() = default;
    explicit KeptText(JsonText&& written)
        : pieces_(std::move(written).takePieces()) {}

    // The place of the last `length` bytes written into `text`: a value written whole lies in its last piece.
    static TextPlace lastWritten(const JsonText& text, std::size_t length);

    std::string_view at(TextPlace place) const {
        return std::string_view(pieces_[place.piece]).substr(place.offset, place.length);
    }
    // Asks memory for the bytes of `place`, for a read to come.
    void prefetch(TextPlace place) const;
    std::size_t bytes() const;

    // The pieces before `piece` not taken yet, for another text to be written into while this one is copied from
    // its front: their bytes are read no more.
    std::vector<std::string> takePiecesBefore(std::uint32_t piece);
    // Every piece, for another text to be written into.
    std::vector<std::string> takePieces() && { return std::move(pieces_); }

private:
    std::vector<std::string> pieces_;
    std::uint32_t taken_ = 0; // pieces taken from the front
};

} // namespace journal::kept
