#pragma once

#include "text/JsonWriter.h"

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace journal::kept {

// Whole compressed answers to lists, kept for the state of the database they were read in: a list asked for again
// while nothing changed goes out as the bytes compressed before, so that its compression, slower than a plant's
// network, is paid once. The journal in the order of its numbers is kept in blocks instead (CompressedBlocks), and
// not here. The least recently asked go first once the kept ones pass Tuning::mostCompressedAnswerBytes.
class CompressedAnswers {
public:
    using Pieces = std::shared_ptr<const std::vector<std::string>>;
    using Write = std::function<JsonText(const JsonText::PieceSink& sink)>;

    // The answer to `request` at `state`, in gzip: the one kept, or else the one `write` writes (handing its pieces
    // to `sink`), finished, and kept when it can be.
    JsonText answer(const std::string& request, const std::string& state, const JsonText::PieceSink& sink,
                    const Write& write);

    // The answer kept for `request` at `state`, if any.
    Pieces find(const std::string& request, const std::string& state);
    // Keeps `answer`, finished, compressed and made of no pieces kept elsewhere, whose first pieces went to the
    // client as `handed`; others are not kept.
    void keep(const std::string& request, const std::string& state, std::vector<std::string> handed,
              const JsonText& answer);

    std::size_t bytes() const;

private:
    struct Kept {
        std::string request;
        Pieces pieces;
        std::size_t bytes;
    };

    mutable std::mutex mutex_;
    std::string state_;    // all kept answers are of it: no other state comes back
    std::list<Kept> kept_; // the most recently asked first
    std::size_t bytes_ = 0;
};

} // namespace journal::kept
