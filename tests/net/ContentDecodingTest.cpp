/*
 * Checks undoContentCoding, which turns an HTTP body back into plain bytes according to its
 * Content-Encoding value and leaves spare capacity behind the result. A parameterised suite feeds
 * it plain, gzip, zlib-wrapped and raw deflate bodies, stacked codings and back-to-back gzip
 * members, and compares each result with the expected text. A second test feeds it bodies that do
 * not match their coding and requires an HttpFailure with an exact message.
 */
#include "ContentDecoding.h"

#include "HttpPost.h"
#include "ScriptedServer.h"

#include <gtest/gtest.h>

namespace {

using journal::undoContentCoding;
using journal::testing::compressed;

constexpr std::size_t kPadding = 64;

// Builds exactly `bytes` bytes of record-like text with Cyrillic words: whole records are appended
// until the length is reached, then resize cuts the tail, possibly inside a record or a multi-byte
// character.
std::string journalLike(std::size_t bytes) {
    std::string text;
    for (unsigned i = 0; text.size() < bytes; ++i) {
        // i * 7919 % 1000 varies the number from record to record within 0..999, so the text is
        // not one record repeated.
        text += R"({"Id":")" + std::to_string(i) + R"(","Description":"Замена подшипника )" +
                std::to_string(i * 7919 % 1000) + R"("},)";
    }
    text.resize(bytes);
    return text;
}

struct DecodingCase {
    const char* name;
    std::string body;
    std::string contentEncoding;
    std::string plain;
};

void PrintTo(const DecodingCase& c, std::ostream* os) {
    *os << c.name;
}

class ContentDecoding : public ::testing::TestWithParam<DecodingCase> {};

// The decoded body keeps the parser's padding behind it, as a body that came plain does.
TEST_P(ContentDecoding, GivesThePlainBodyWithRoomForThePadding) {
    const DecodingCase& c = GetParam();
    const std::string plain = undoContentCoding(c.body, c.contentEncoding, kPadding);
    EXPECT_EQ(plain, c.plain);
    // The capacity is checked, not the size: the 16-byte kShort answer must come back with room
    // for at least 80 bytes.
    EXPECT_GE(plain.capacity(), plain.size() + kPadding);
}

const std::string kLong = journalLike(3 << 20);
const std::string kShort = R"({"success":true})";

// The second argument of compressed follows zlib's window-bits convention: 15 + 16 gives a gzip
// wrapper, 15 a zlib wrapper and -15 raw deflate. "deflate, gzip" lists the codings in the order
// they were applied, so gzip must be undone first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentDecoding,
    ::testing::Values(DecodingCase{"None", kShort, "", kShort}, DecodingCase{"Identity", kShort, "identity", kShort},
                      DecodingCase{"Gzip", compressed(kLong, 15 + 16), "gzip", kLong},
                      DecodingCase{"GzipNamedInCapitals", compressed(kShort, 15 + 16), "GZIP", kShort},
                      DecodingCase{"XGzip", compressed(kShort, 15 + 16), "x-gzip", kShort},
                      DecodingCase{"EmptyGzip", compressed("", 15 + 16), "gzip", ""},
                      // The last member's length says nothing of the first's: the room grows.
                      DecodingCase{"GzipMembersOneAfterAnother",
                                   compressed(kLong, 15 + 16) + compressed(kShort, 15 + 16), "gzip", kLong + kShort},
                      DecodingCase{"DeflateWithZlibsWrapper", compressed(kLong, 15), "deflate", kLong},
                      DecodingCase{"RawDeflate", compressed(kLong, -15), "deflate", kLong},
                      DecodingCase{"TwoCodingsUndoneLastFirst", compressed(compressed(kShort, 15), 15 + 16),
                                   "deflate, gzip", kShort}),
    [](const auto& info) { return info.param.name; });

TEST(ContentDecodingFailure, NamesWhatIsWrong) {
    const std::string gzip = compressed(kLong, 15 + 16);
    std::string wrongCrc = gzip;
    // A gzip stream ends with a 4-byte CRC-32 and then a 4-byte length, so size - 6 falls inside
    // the CRC; the compressed data stays intact and only the check fails.
    wrongCrc[wrongCrc.size() - 6] ^= 1;
    const struct {
        std::string body;
        const char* coding;
        const char* message;
    } cases[] = {
        {kShort, "br", "the answer's content coding \"br\" is unknown"},
        {kShort, "gzip", "the answer is not the gzip it says it is"},
        {gzip.substr(0, gzip.size() / 2), "gzip", "the answer is not the gzip it says it is"},
        {wrongCrc, "gzip", "the answer is not the gzip it says it is"},
        {kShort, "deflate", "the answer is not the deflate it says it is"},
    };
    // A call that returns is recorded as a failure; an exception of any type other than
    // HttpFailure leaves the loop and fails the test.
    for (const auto& c : cases) {
        try {
            undoContentCoding(c.body, c.coding, kPadding);
            ADD_FAILURE() << c.message;
        } catch (const journal::HttpFailure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

} // namespace
