#include "http/StreamedAnswer.h"

#include <stdexcept>

namespace journal::http {
namespace {

// Unwinds the command, rolling its transaction back, once nobody sends the answer any more.
class Abandoned : public std::runtime_error {
public:
    Abandoned()
        : std::runtime_error("the client stopped reading the answer") {}
};

} // namespace

std::shared_ptr<StreamedAnswer> StreamedAnswer::start(Command command, Notify notify, const Runner& run) {
    std::shared_ptr<StreamedAnswer> answer(new StreamedAnswer(std::move(notify)));
    // The job holds the answer until the command ended, whoever else lets go of it.
    run([answer, command = std::move(command)] {
        try {
            answer->end(command([&answer](std::string full) { return answer->handOver(std::move(full)); }));
        } catch (const std::exception& error) {
            answer->end(
                {protocol::refusalBody(protocol::commandFailedMessage), protocol::Outcome::Failed, {}, error.what()});
        }
    });
    return answer;
}

std::string StreamedAnswer::handOver(std::string full) {
    {
        const std::lock_guard lock(mutex_);
        handedOver_ = true;
    }
    const bool taken = queued_.push(std::move(full));
    notify_();
    if (!taken)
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
    if (last)
        queued_.push(std::move(*last)); // nobody waits for it once the answer was abandoned
    queued_.close();
    notify_();
}

bool StreamedAnswer::streams() {
    const std::lock_guard lock(mutex_);
    return handedOver_;
}

bool StreamedAnswer::ended() {
    const std::lock_guard lock(mutex_);
    return ended_;
}

protocol::Answer& StreamedAnswer::answer() {
    const std::lock_guard lock(mutex_);
    return answer_;
}

bool StreamedAnswer::endsWhole() {
    const std::lock_guard lock(mutex_);
    return endsWhole_;
}

} // namespace journal::http
