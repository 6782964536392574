/*
 * Checks the cache of compressed answers, which `keep` fills with an answer for a request under
 * one database state and `find` reads back as pieces, or nothing. Only one state is held at a
 * time, and keeping an answer of a new state forgets the older ones. Entries asked for least
 * recently are dropped to stay within `Tuning::mostCompressedAnswerBytes`. Answers that are not
 * gzip, hold a piece kept elsewhere, or are shorter than `Tuning::leastCompressedAnswerBytes` or
 * longer than the most are not kept at all.
 */
#include "kept/CompressedAnswers.h"

#include "kept/Tuning.h"
#include "text/Gzip.h"

#include <gtest/gtest.h>
#include <random>

namespace journal::kept {
namespace {

// A compressed answer of a little more than `bytes` on the wire: random bytes do not compress.
JsonText compressedAnswer(std::size_t bytes, unsigned seed = 1) {
    // A fixed seed makes each answer repeatable, while different seeds make answers that differ.
    std::mt19937 random(seed);
    std::string plain(bytes, ' ');
    for (char& c : plain)
        c = static_cast<char>(random());
    JsonText text(JsonText::PieceSink{}, JsonText::Encoding::Gzip);
    text.append(plain);
    text.finish(JsonText::Encoding::Gzip);
    return text;
}

// Joins the pieces as they would go out on the wire, one after another.
std::string wireOf(const std::vector<std::string>& pieces) {
    std::string wire;
    for (const std::string& piece : pieces)
        wire += piece;
    return wire;
}

TEST(CompressedAnswers, GivesBackWhatWasKeptForTheSameRequestAndState) {
    CompressedAnswers answers;
    const JsonText answer = compressedAnswer(100'000);
    answers.keep("sort by title", "state 1", {}, answer);

    const auto kept = answers.find("sort by title", "state 1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(wireOf(*kept), wireOf(answer.pieces()));
    EXPECT_FALSE(answers.find("sort by date", "state 1"));
    EXPECT_FALSE(answers.find("sort by title", "state 2"));
}

TEST(CompressedAnswers, JoinsThePiecesHandedOverBeforeTheRest) {
    CompressedAnswers answers;
    const JsonText answer = compressedAnswer(100'000);
    // The pieces handed over come first in what `find` gives back.
    answers.keep("list", "state", {"handed ", "over "}, answer);
    EXPECT_EQ(wireOf(*answers.find("list", "state")), "handed over " + wireOf(answer.pieces()));
}

// Once the database changed, the answers of its former state can never be asked for again.
TEST(CompressedAnswers, ForgetsTheAnswersOfAFormerStateOnceOneOfANewStateIsKept) {
    CompressedAnswers answers;
    answers.keep("list", "state 1", {}, compressedAnswer(100'000));
    answers.keep("other list", "state 2", {}, compressedAnswer(100'000));
    EXPECT_FALSE(answers.find("list", "state 1"));
    EXPECT_TRUE(answers.find("other list", "state 2"));
    // About 100 KB means only the second answer is held; the first one's bytes were freed too.
    EXPECT_LT(answers.bytes(), 110'000u);
}

TEST(CompressedAnswers, LetsTheLeastRecentlyAskedGoBeyondTheirBound) {
    CompressedAnswers answers;
    // Each answer is a little more than a third, so three exceed the bound together and one must
    // go: "second", since "first" was asked after it.
    const std::size_t third = Tuning::mostCompressedAnswerBytes / 3;
    answers.keep("first", "state", {}, compressedAnswer(third, 1));
    answers.keep("second", "state", {}, compressedAnswer(third, 2));
    ASSERT_TRUE(answers.find("first", "state")); // asked again: now the most recent
    answers.keep("third", "state", {}, compressedAnswer(third, 3));

    EXPECT_TRUE(answers.find("first", "state"));
    EXPECT_FALSE(answers.find("second", "state"));
    EXPECT_TRUE(answers.find("third", "state"));
    EXPECT_LE(answers.bytes(), Tuning::mostCompressedAnswerBytes);
}

TEST(CompressedAnswers, KeepsOnlyLongCompressedAnswersOfTheirOwnBytes) {
    JsonText plain(JsonText::PieceSink{}, JsonText::Encoding::Identity);
    plain.append(std::string(100'000, 'a'));
    plain.finish(JsonText::Encoding::Identity);

    JsonText withKeptPiece(JsonText::PieceSink{}, JsonText::Encoding::Gzip);
    withKeptPiece.append("[");
    // An answer holding a deflated piece from elsewhere, not only its own bytes.
    withKeptPiece.appendDeflated(deflatedToKeep(wireOf(compressedAnswer(100'000).pieces())));
    withKeptPiece.finish(JsonText::Encoding::Gzip);

    const struct {
        const char* name;
        const JsonText& answer;
    } notKept[] = {
        {"plain", plain},
        {"holding a piece kept elsewhere", withKeptPiece},
        {"too short to be worth it", compressedAnswer(Tuning::leastCompressedAnswerBytes / 2)},
        {"longer than all may be", compressedAnswer(Tuning::mostCompressedAnswerBytes + 1)},
    };
    // A fresh cache for each case, so no case's answer hides another's.
    for (const auto& c : notKept) {
        CompressedAnswers answers;
        answers.keep("list", "state", {}, c.answer);
        EXPECT_FALSE(answers.find("list", "state")) << c.name;
    }
}

} // namespace
} // namespace journal::kept
