#pragma once

#include "protocol/Protocol.h"
#include "threads/BoundedQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace journal::http {

// One command run on a thread of the server's command pool, the pieces of its answer carried to the connection
// that sends them, a few at a time: a long list goes out while it is still being read, and never lies whole in
// memory. The connection is told of each piece and of the end by `notify`, called on the command's thread; it never
// waits for the command, which waits while the pieces not yet sent are queuedPieces.
class StreamedAnswer {
public:
    static constexpr std::size_t queuedPieces = 4;
    using Command = std::function<protocol::Answer(const JsonText::PieceSink& sink)>;
    using Notify = std::function<void()>;
    // Runs a job on a thread of its own.
    using Runner = std::function<void(std::function<void()> job)>;

    static std::shared_ptr<StreamedAnswer> start(Command command, Notify notify, const Runner& run);

    // Whether the answer goes out piece by piece: the command handed over its first piece.
    bool streams();
    // The next piece to send, if one waits.
    std::optional<std::string> nextPiece() { return queued_.tryPop(); }
    // Every piece was taken and the command ended.
    bool drained() { return queued_.drained(); }
    // A sent piece, whose room the command uses again.
    void recycle(std::string piece) { spare_.offer(std::move(piece)); }
    bool ended();
    // The command's answer once it ended.
    protocol::Answer& answer();
    // Whether the pieces make up a whole answer, a list or a list broken off by an error object; otherwise the
    // command failed where nothing could end what was sent.
    bool endsWhole();
    // Nobody sends the answer any longer: the command stops at its next piece, rolling its transaction back.
    void abandon() { queued_.abandon(); }
    // Once the command ended and nobody will hear of it (the server stopped before its connection did): lets go of
    // whom `notify` told, which may hold this answer in turn.
    void forgetListener() { notify_ = nullptr; }

private:
    explicit StreamedAnswer(Notify notify)
        : notify_(std::move(notify)) {}

    std::string handOver(std::string full);
    void end(protocol::Answer answer);

    Notify notify_;
    threads::BoundedQueue<std::string> queued_{queuedPieces};
    threads::BoundedQueue<std::string> spare_{queuedPieces};
    std::mutex mutex_;
    bool handedOver_ = false;
    bool endsWhole_ = false;
    bool ended_ = false;
    protocol::Answer answer_;
};

} // namespace journal::http
