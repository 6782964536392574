/*
 * Counts wrong keys per address under one mutex. countWrongKey records each one and, once the
 * limit is passed within the window, sets a time until which turnsAway answers true. The map is
 * pruned only when it reaches its size bound.
 */
#include "http/KeyGuesses.h"

namespace journal::http {

bool KeyGuesses::turnsAway(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto found = byAddress_.find(address);
    return found != byAddress_.end() && now < found->second.awayUntil;
}

void KeyGuesses::countWrongKey(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (byAddress_.size() >= addressesKept)
        forgetOld(now);
    Guesses& guesses = byAddress_[address];
    guesses.wrongKeys.push_back(now);
    // The entry just pushed is newer than now minus the window, so this loop stops before the
    // deque is empty.
    while (guesses.wrongKeys.front() <= now - window)
        guesses.wrongKeys.pop_front();
    // The 21st wrong key within a minute turns the address away for one minute; clearing the deque
    // starts the count over afterwards.
    if (guesses.wrongKeys.size() > mostWrongKeys) {
        guesses.awayUntil = now + window;
        guesses.wrongKeys.clear();
    }
}

void KeyGuesses::forgetOld(Clock::time_point now) {
    std::erase_if(byAddress_, [&](const auto& entry) {
        const Guesses& guesses = entry.second;
        return now >= guesses.awayUntil && (guesses.wrongKeys.empty() || guesses.wrongKeys.back() <= now - window);
    });
}

} // namespace journal::http
