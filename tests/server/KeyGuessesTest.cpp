/*
 * Checks that KeyGuesses turns an address away once it has more than twenty wrong keys within a
 * minute, and only until a minute after the last of them, by replaying timed wrong keys for each
 * case and then asking about that address and another one.
 */
#include "http/KeyGuesses.h"

#include <gtest/gtest.h>
#include <vector>

namespace journal::http {
namespace {

using std::chrono::seconds;

struct Guessing {
    const char* what;
    int wrongKeys;
    seconds apart;
    seconds askedAfter; // the last wrong key
    bool turnedAway;
};

TEST(KeyGuesses, TurnAwayAnAddressWithTooManyWrongKeysForAMinute) {
    const Guessing cases[] = {
        {"twenty within a minute", 20, seconds(1), seconds(0), false},
        {"twenty-one within a minute", 21, seconds(1), seconds(0), true},
        {"twenty-one, asked again within the minute", 21, seconds(1), seconds(59), true},
        {"twenty-one, asked again after the minute", 21, seconds(1), seconds(60), false},
        {"many, never twenty-one within a minute", 100, seconds(3), seconds(0), false},
    };
    for (const Guessing& guessing : cases) {
        SCOPED_TRACE(guessing.what);
        KeyGuesses guesses;
        auto now = KeyGuesses::Clock::time_point() + std::chrono::hours(1);
        for (int i = 0; i < guessing.wrongKeys; ++i, now += guessing.apart)
            guesses.countWrongKey("10.0.0.7", now);
        // The loop leaves now one gap past the last wrong key; this puts it askedAfter past it
        // instead: twenty-one keys one second apart from 1 h end at 1 h 20 s, so askedAfter 59 s
        // asks at 1 h 79 s.
        now += guessing.askedAfter - guessing.apart;

        EXPECT_EQ(guesses.turnsAway("10.0.0.7", now), guessing.turnedAway);
        EXPECT_FALSE(guesses.turnsAway("10.0.0.8", now)) << "another address";
    }
}

} // namespace
} // namespace journal::http
