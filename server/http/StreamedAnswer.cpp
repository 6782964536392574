#include "http/StreamedAnswer.h"

#include <stdexcept>

namespace journal::http {
namespace {

// Unwinds the writer, rolling its transaction back, once nobody reads the answer any more.
class Abandoned : public std::runtime_error {
public:
    Abandoned()
        : std::runtime_error("the client stopped reading the answer") {}
};

} // namespace

StreamedAnswer::StreamedAnswer(Command command)
    : writer_([this, command = std::move(command)] {
        try {
            end(command([this](std::string full) { return handOver(std::move(full)); }));
        } catch (const std::exception& error) {
            end({protocol::refusalBody(protocol::commandFailedMessage), protocol::Outcome::Failed, {}, error.what()});
        }
    }) {}

StreamedAnswer::~StreamedAnswer() {
    queued_.abandon();
    writer_.join();
}

std::string StreamedAnswer::handOver(std::string full) {
    {
        const std::lock_guard lock(mutex_);
        handedOver_ = true;
    }
    changed_.notify_all();
    if (!queued_.push(std::move(full)))
        throw Abandoned();
    return spare_.tryPop().value_or(std::string());
}

void StreamedAnswer::end(protocol::Answer answer) {
    std::optional<std::string> last;
    {
        const std::lock_guard lock(mutex_);
        if (handedOver_ && answer.endsHandedPieces) {
            last = answer.body.takeWhole();
            endsWhole_ = true;
        }
        answer_ = std::move(answer);
        ended_ = true;
    }
    changed_.notify_all();
    if (last)
        queued_.push(std::move(*last)); // nobody waits for it once the answer was abandoned
    queued_.close();
}

bool StreamedAnswer::streams() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handedOver_ || ended_; });
    return handedOver_;
}

std::optional<std::string> StreamedAnswer::next() {
    return queued_.pop();
}

void StreamedAnswer::recycle(std::string piece) {
    spare_.offer(std::move(piece));
}

bool StreamedAnswer::endsWhole() {
    finished();
    return endsWhole_;
}

protocol::Answer& StreamedAnswer::finished() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    return answer_;
}

} // namespace journal::http
