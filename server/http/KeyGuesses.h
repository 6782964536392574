#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace journal::http {

// Wrong keys counted by the address they came from: an address that sent more than `mostWrongKeys` of them within
// `window` is turned away for `window`, so that guessing the key takes years; other addresses are served as before.
class KeyGuesses {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t mostWrongKeys = 20;
    static constexpr Clock::duration window = std::chrono::minutes(1);

    bool turnsAway(const std::string& address, Clock::time_point now);
    void countWrongKey(const std::string& address, Clock::time_point now);

private:
    // Addresses beyond this many are forgotten once their last wrong key is older than the window.
    static constexpr std::size_t addressesKept = 10'000;

    struct Guesses {
        std::deque<Clock::time_point> wrongKeys; // within the window, the oldest first
        Clock::time_point awayUntil{};
    };

    void forgetOld(Clock::time_point now);

    std::mutex mutex_;
    std::unordered_map<std::string, Guesses> byAddress_;
};

} // namespace journal::http
