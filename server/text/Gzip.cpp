#include "text/Gzip.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>
#include <zlib.h>

namespace journal {
namespace {

// zlib's level 6 as it stands: a shorter search for matches (a chain of 64) compressed the journal 15% faster but
// its answers sorted by description 15% worse, longer on a plant's network than the time it saved. Level 3 is 2.3
// times faster and 45% longer: the 38.8 MB of a 100,000-record journal in 1 MiB pieces give 2.77 MB at level 6 in
// 0.57 s of one core, 4.00 MB at level 3 in 0.25 s.
int levelOf(Effort effort) {
    return effort == Effort::Best ? 6 : 3;
}

void appendLittleEndian(std::string& text, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Threads that compress pieces for every answer, as many as there are cores.
class DeflatePool {
public:
    DeflatePool() {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            threads_.emplace_back([this] { work(); });
    }

    ~DeflatePool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // A job for later runs only once no answer waits for one.
    enum class When { Now, Later };

    template <typename Result>
    std::future<Result> run(std::packaged_task<Result()> job, When when = When::Now) {
        std::future<Result> result = job.get_future();
        {
            const std::lock_guard lock(mutex_);
            (when == When::Now ? jobs_ : laterJobs_).emplace_back([job = std::move(job)]() mutable { job(); });
        }
        changed_.notify_one();
        return result;
    }

private:
    void work() {
        for (;;) {
            std::packaged_task<void()> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !laterJobs_.empty(); });
                std::deque<std::packaged_task<void()>>& from = jobs_.empty() ? laterJobs_ : jobs_;
                if (from.empty())
                    return;
                job = std::move(from.front());
                from.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::packaged_task<void()>> jobs_;
    std::deque<std::packaged_task<void()>> laterJobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

DeflatePool& pool() {
    static DeflatePool threads;
    return threads;
}

} // namespace

std::future<DeflatedLater> deflatedLater(std::string plain) {
    return pool().run(std::packaged_task<DeflatedLater()>([plain = std::move(plain)]() mutable {
        DeflatedPiece piece = deflated(plain);
        return DeflatedLater{std::move(piece), std::move(plain)};
    }));
}

std::shared_future<DeflatedPiece> deflatedToKeep(std::string plain, Effort effort) {
    return pool()
        .run(std::packaged_task<DeflatedPiece()>([plain = std::move(plain), effort]() mutable {
                 DeflatedPiece piece = deflated(plain, effort);
                 // The task lives as long as its result, which is kept: the plain bytes must not.
                 std::string().swap(plain);
                 return piece;
             }),
             effort == Effort::Best ? DeflatePool::When::Later : DeflatePool::When::Now)
        .share();
}

DeflatedPiece deflated(std::string_view plain, Effort effort) {
    z_stream stream{};
    if (deflateInit2(&stream, levelOf(effort), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    DeflatedPiece piece;
    piece.bytes.resize(deflateBound(&stream, plain.size()) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.bytes.data());
    stream.avail_out = static_cast<uInt>(piece.bytes.size());
    const int result = deflate(&stream, Z_FULL_FLUSH);
    piece.bytes.resize(piece.bytes.size() - stream.avail_out);
    piece.bytes.shrink_to_fit(); // a kept piece would hold the room of the whole bound, ten times its size
    deflateEnd(&stream);
    if (result != Z_OK || stream.avail_in != 0)
        throw std::runtime_error("zlib cannot compress");
    piece.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
    piece.plainBytes = plain.size();
    return piece;
}

std::string GzipStream::header() {
    // Deflate, no name or time, from Unix.
    return {"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10};
}

void GzipStream::add(const DeflatedPiece& piece) {
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.plainBytes)));
    plainBytes_ += piece.plainBytes;
}

std::string GzipStream::trailer() const {
    std::string trailer("\x03\x00", 2); // a final block of fixed codes holding nothing
    appendLittleEndian(trailer, crc_);
    appendLittleEndian(trailer, static_cast<std::uint32_t>(plainBytes_));
    return trailer;
}

std::string gunzipped(std::string_view stream) {
    z_stream inflating{};
    if (inflateInit2(&inflating, MAX_WBITS + 16) != Z_OK)
        throw std::runtime_error("zlib cannot decompress");
    inflating.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    inflating.avail_in = static_cast<uInt>(stream.size());
    std::string plain;
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t at = plain.size();
        plain.resize(at + 64 * 1024);
        inflating.next_out = reinterpret_cast<Bytef*>(plain.data() + at);
        inflating.avail_out = 64 * 1024;
        result = inflate(&inflating, Z_NO_FLUSH);
        plain.resize(plain.size() - inflating.avail_out);
    }
    const bool whole = result == Z_STREAM_END && inflating.avail_in == 0;
    inflateEnd(&inflating);
    if (!whole)
        throw std::runtime_error("not a whole gzip stream");
    return plain;
}

} // namespace journal
