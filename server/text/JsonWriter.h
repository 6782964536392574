#pragma once

#include "text/Gzip.h"

#include <deque>
#include <functional>
#include <future>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace journal {

// An answer's JSON text as it goes on the wire. A journal's answer is tens of megabytes, so it is kept in pieces
// of about pieceBytes rather than in one string that would be copied each time it grows. Written in gzip, each piece
// is compressed on its own once it is full, on the cores of a pool while the next is written (see DeflatedPiece),
// and a piece compressed before may be put in.
class JsonText {
public:
    static constexpr std::size_t pieceBytes = 256 * 1024;
    // Written in gzip, the plain text goes to be compressed in pieces of this size instead: each piece compressed
    // on its own loses what it could have referred to in the one before, 12% of the bytes at 256 KiB against 4% at
    // 1 MiB for a journal sorted by description.
    static constexpr std::size_t deflatedPieceBytes = 1024 * 1024;
    // A shorter text gains too little by compression to pay for it.
    static constexpr std::size_t minimumCompressedBytes = 1024;
    enum class Encoding { Identity, Gzip };
    // Takes each full piece of an answer that is sent while it is written, and gives back a buffer to write the
    // next one in (emptied; its room is kept).
    using PieceSink = std::function<std::string(std::string full)>;

    JsonText() = default;
    // An empty sink keeps every piece.
    explicit JsonText(PieceSink sink, Encoding encoding = Encoding::Identity);
    // Short answers are built as documents.
    JsonText(const nlohmann::json& document);
    // A whole gzip stream compressed before, finished.
    static JsonText compressedWhole(std::vector<std::string> pieces);

    void append(std::string_view text);
    // Written in gzip: a piece compressed elsewhere, maybe still being compressed, after what was written so far.
    void appendDeflated(std::shared_future<DeflatedPiece> piece);
    // `reserve` bytes of room at the end of one piece; the caller may resize the piece back.
    std::string& tailWithRoom(std::size_t reserve);
    // Ends the text in `encoding`. One written in gzip gets its last piece compressed and the stream's trailer; one
    // written plain is compressed whole, if none of it was handed over. Either stays plain while shorter than
    // minimumCompressedBytes. Nothing is written after; finishing again changes nothing.
    void finish(Encoding encoding);
    // Whether the pieces are a gzip stream.
    bool isCompressed() const { return compressed_; }
    // Whether pieces compressed elsewhere were put in.
    bool holdsKeptPieces() const { return holdsKeptPieces_; }
    bool writesGzip() const { return gzip_.has_value(); }

    // The bytes written so far; once finished in gzip, the compressed ones.
    std::size_t size() const { return completedBytes_ + (pieces_.empty() ? 0 : pieces_.back().size()); }
    // The pieces not handed to the sink (once finished, what goes on the wire).
    const std::vector<std::string>& pieces() const { return pieces_; }
    bool handedOver() const { return handedOver_; }

    // Writes into the room of `pieces`, those of a text no longer needed, before taking new memory: every 4 KiB of
    // a long text in fresh memory costs a page fault.
    void reuse(std::vector<std::string> pieces);
    // The pieces, for a text kept or written into again.
    std::vector<std::string> takePieces() && { return std::move(pieces_); }

    // The whole text in one string; moved out when it is one piece.
    std::string takeWhole();
    // The answer read back as a document, for whoever checks answers rather than sending them.
    operator nlohmann::json() const;

private:
    // Pieces compressed at once: a few more than the pool has cores, so that none waits for the writer.
    static constexpr std::size_t mostDeflating = 4;
    using Deflating = std::variant<std::future<DeflatedLater>, std::shared_future<DeflatedPiece>>;

    std::string joined() const;
    std::size_t plainPieceBytes() const { return gzip_ ? deflatedPieceBytes : pieceBytes; }
    // The tail piece is written whole: handed to the sink or kept, in gzip once compressed; an empty tail follows.
    void completeTail();
    // The compressed pieces in order, as far as they are done (or all of them), after the header.
    void takeDeflated(bool all);
    void put(std::string wire);
    std::string spareOrNew();

    PieceSink sink_;
    std::optional<GzipStream> gzip_; // while written in gzip
    std::deque<Deflating> deflating_;
    bool compressed_ = false;
    bool holdsKeptPieces_ = false;
    bool handedOver_ = false;
    bool finished_ = false;
    std::vector<std::string> pieces_; // those kept, then the tail being written
    std::size_t completedBytes_ = 0;  // handed over or kept before the tail
    std::vector<std::string> spare_;
};

// Writes JSON into a JsonText as nlohmann's compact dump() does, byte for byte: the same escapes, the same
// replacement of broken UTF-8. Members are written in the order given; an object that must read like a dumped
// document gives them sorted by name.
class JsonWriter {
public:
    explicit JsonWriter(JsonText& text)
        : text_(text) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // `name` is one of the protocol's own member names: plain ASCII, written as it is.
    void key(std::string_view name);
    void string(std::string_view utf8);
    void member(std::string_view name, std::string_view utf8);
    // An object of text members in the order given, such as a record of a list, in one go.
    using TextMember = std::pair<std::string_view, std::string_view>;
    void object(std::span<const TextMember> members);
    void object(std::initializer_list<TextMember> members) { object(std::span(members.begin(), members.size())); }
    void boolean(bool value);
    // A small part built as a document.
    void document(const nlohmann::json& value);
    // A value already written as JSON.
    void written(std::string_view json);
    // Items of the array open, with the commas between them (and one before them unless they are the first),
    // compressed elsewhere; the text is written in gzip.
    void deflatedItems(std::shared_future<DeflatedPiece> items);
    bool writesGzip() const { return text_.writesGzip(); }

    // How many objects and arrays are open.
    std::size_t depth() const { return open_.size(); }
    // Closes the objects and arrays opened beyond `depth`, as a list broken off would be; a member whose value was
    // not begun gets null.
    void closeTo(std::size_t depth);

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    JsonText& text_;
    struct Open {
        char closer;
        bool hasItems;
    };
    std::vector<Open> open_; // each open object or array
    bool afterKey_ = false;
};

} // namespace journal
