#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace journal::http {

// The connections open at once, by the address they came from: past `perAddress` from one address or `inAll`
// together, a new one is closed as soon as it comes, so that a flood of connections costs a file descriptor for a
// moment, not memory. Past `inAll`, an address holding fewer than `fewConnections` is still let in, up to `reserve`
// more in all: a flood from some hosts locks no workstation out. Each refusal is counted; a log line tells of them
// at most once a second.
class OpenConnections {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration logInterval = std::chrono::seconds(1);
    static constexpr std::size_t fewConnections = 4;
    static constexpr std::size_t reserve = 256;

    // A place taken by one connection, given back when it goes.
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        ~Place();
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class OpenConnections;
        Place(OpenConnections* owner, std::string address)
            : owner_(owner)
            , address_(std::move(address)) {}

        OpenConnections* owner_ = nullptr;
        std::string address_;
    };

    OpenConnections(std::size_t perAddress, std::size_t inAll)
        : perAddress_(perAddress)
        , inAll_(inAll) {}

    // An empty place when the address, or the server, has its most connections open.
    Place enter(const std::string& address, Clock::time_point now);
    std::size_t open() const;

private:
    void leave(const std::string& address);
    void logRefusal(const std::string& address, std::string_view limit, std::size_t most, Clock::time_point now);

    const std::size_t perAddress_;
    const std::size_t inAll_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> byAddress_;
    std::size_t open_ = 0;
    std::size_t unlogged_ = 0; // refusals since the last line
    Clock::time_point lastLogged_{};
};

// The commands of one address running at once, at most `perAddress`; the next waits, holding no thread, until one of
// them ended. A command whose client does not read its answer holds a thread of the command pool until it is
// dropped: a few addresses must not hold them all.
class CommandSlots {
public:
    explicit CommandSlots(std::size_t perAddress)
        : perAddress_(perAddress) {}

    // Calls `start` now if the address has a free slot, else once one of its commands ended; `start` answers
    // whether it took the slot (a waiter may be gone meanwhile). Whoever took one calls release() once its command
    // ended.
    using Start = std::function<bool()>;
    void take(const std::string& address, Start start);
    void release(const std::string& address);

private:
    struct Address {
        std::size_t running = 0;
        std::deque<Start> waiting;
    };

    const std::size_t perAddress_;
    std::mutex mutex_;
    std::unordered_map<std::string, Address> byAddress_;
};

} // namespace journal::http
