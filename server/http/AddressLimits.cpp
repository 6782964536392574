/*
 * Counts open connections and running commands per client address, each class under its own mutex.
 * OpenConnections::enter admits or refuses a new connection and hands back a Place, a move-only
 * token whose destructor calls leave() to take back the counts it added. A Place that holds an
 * owner therefore gives its place back exactly once. CommandSlots queues command starts per
 * address and passes a freed slot straight to the next waiter.
 */
#include "http/AddressLimits.h"

#include "http/RequestLog.h"

#include <utility>

namespace journal::http {

// The moved-from Place loses its owner, so only the new one gives the place back.
OpenConnections::Place::Place(Place&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr))
    , address_(std::move(other.address_)) {}

OpenConnections::Place& OpenConnections::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        // A place this Place already holds is given back before it takes over the other's.
        if (owner_ != nullptr)
            owner_->leave(address_);
        owner_ = std::exchange(other.owner_, nullptr);
        address_ = std::move(other.address_);
    }
    return *this;
}

OpenConnections::Place::~Place() {
    if (owner_ != nullptr)
        owner_->leave(address_);
}

OpenConnections::Place OpenConnections::enter(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto found = byAddress_.find(address);
    // An address not in the map counts as holding no connections.
    const std::size_t fromAddress = found == byAddress_.end() ? 0 : found->second;
    if (fromAddress >= perAddress_) {
        logRefusal(address, "per address", perAddress_, now);
        return {};
    }
    // E.g. inAll 100 with 100 open: an address holding 3 connections is admitted, as its limit is
    // 356, while one holding 5 is refused.
    if (open_ >= inAll_ + (fromAddress < fewConnections ? reserve : 0)) {
        logRefusal(address, "in all", inAll_, now);
        return {};
    }
    // The counts change only once both checks pass, so a refusal leaves them as they were.
    ++byAddress_[address];
    ++open_;
    return {this, address};
}

std::size_t OpenConnections::open() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

void OpenConnections::leave(const std::string& address) {
    const std::lock_guard lock(mutex_);
    --open_;
    const auto found = byAddress_.find(address);
    // An address is dropped from the map at zero, so the map holds only addresses with open
    // connections.
    if (--found->second == 0)
        byAddress_.erase(found);
}

void OpenConnections::logRefusal(const std::string& address, std::string_view limit, std::size_t most,
                                 Clock::time_point now) {
    // Runs under enter's lock; each reported number includes this refusal and all those held back
    // since the last line.
    ++unlogged_;
    if (now - lastLogged_ < logInterval)
        return;
    logConnectionsRefused(address, std::string(limit) + ' ' + std::to_string(most), unlogged_);
    unlogged_ = 0;
    lastLogged_ = now;
}

void CommandSlots::take(const std::string& address, Start start) {
    {
        const std::lock_guard lock(mutex_);
        Address& slots = byAddress_[address];
        // When the address is full, `start` is queued, not called, and the running count stays the
        // same.
        if (slots.running >= perAddress_) {
            slots.waiting.push_back(std::move(start));
            return;
        }
        ++slots.running;
    }
    // `start` runs outside the lock; if it declines, the slot just taken is given back.
    if (!start())
        release(address);
}

void CommandSlots::release(const std::string& address) {
    // A handed-over slot leaves `running` unchanged. A waiter that declines makes the loop try the
    // next one, and only when none waits does `running` drop, the entry going at zero.
    for (;;) {
        Start next;
        {
            const std::lock_guard lock(mutex_);
            const auto found = byAddress_.find(address);
            Address& slots = found->second;
            if (slots.waiting.empty()) {
                if (--slots.running == 0)
                    byAddress_.erase(found);
                return;
            }
            next = std::move(slots.waiting.front()); // takes the slot let go of
            slots.waiting.pop_front();
        }
        // Each waiter is called outside the lock, like `start` in take().
        if (next())
            return;
    }
}

} // namespace journal::http
