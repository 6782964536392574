#include "kept/CompressedAnswers.h"

#include "kept/Tuning.h"

#include <algorithm>

namespace journal::kept {

JsonText CompressedAnswers::answer(const std::string& request, const std::string& state,
                                   const JsonText::PieceSink& sink, const Write& write) {
    if (const Pieces kept = find(request, state))
        return JsonText::compressedWhole(*kept);
    // The pieces handed over are copied while the answer may still be short enough to keep.
    std::vector<std::string> handed;
    std::size_t handedBytes = 0;
    JsonText::PieceSink recording;
    if (sink) {
        recording = [&](std::string full) {
            handedBytes += full.size();
            if (handedBytes <= Tuning::mostCompressedAnswerBytes)
                handed.push_back(full);
            return sink(std::move(full));
        };
    }
    JsonText body = write(recording);
    body.finish(JsonText::Encoding::Gzip);
    keep(request, state, std::move(handed), body); // refuses one longer than the pieces copied
    return body;
}

CompressedAnswers::Pieces CompressedAnswers::find(const std::string& request, const std::string& state) {
    const std::lock_guard lock(mutex_);
    if (state != state_)
        return nullptr;
    const auto found =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.request == request; });
    if (found == kept_.end())
        return nullptr;
    kept_.splice(kept_.begin(), kept_, found);
    return found->pieces;
}

void CompressedAnswers::keep(const std::string& request, const std::string& state, std::vector<std::string> handed,
                             const JsonText& answer) {
    if (!answer.isCompressed() || answer.holdsKeptPieces())
        return;
    const std::size_t bytes = answer.size();
    if (bytes < Tuning::leastCompressedAnswerBytes || bytes > Tuning::mostCompressedAnswerBytes)
        return;
    handed.insert(handed.end(), answer.pieces().begin(), answer.pieces().end());
    auto pieces = std::make_shared<const std::vector<std::string>>(std::move(handed));

    const std::lock_guard lock(mutex_);
    if (state != state_) {
        // Tokens of states never come back: what was kept for another one is of no more use.
        kept_.clear();
        bytes_ = 0;
        state_ = state;
    }
    if (std::any_of(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.request == request; }))
        return; // kept meanwhile by an answer to the same request
    while (!kept_.empty() && bytes_ + bytes > Tuning::mostCompressedAnswerBytes) {
        bytes_ -= kept_.back().bytes;
        kept_.pop_back();
    }
    kept_.push_front({request, std::move(pieces), bytes});
    bytes_ += bytes;
}

std::size_t CompressedAnswers::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

} // namespace journal::kept
