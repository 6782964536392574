#include "http/ContentCoding.h"
#include "text/Gzip.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

namespace journal {
namespace {

struct AcceptCase {
    const char* header;
    bool gzip;
};

class AcceptEncoding : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptEncoding, AllowsGzipOnlyWhereTheClientTakesIt) {
    EXPECT_EQ(http::acceptsGzip(GetParam().header), GetParam().gzip) << '"' << GetParam().header << '"';
}

INSTANTIATE_TEST_SUITE_P(Headers, AcceptEncoding,
                         ::testing::Values(AcceptCase{"UTF-8", true}, // the journal client's own value
                                           AcceptCase{"gzip", true}, AcceptCase{"GZip", true},
                                           AcceptCase{"deflate, gzip, br", true}, AcceptCase{"x-gzip", true},
                                           AcceptCase{"gzip;q=0.5", true}, AcceptCase{" gzip ; q=1 , identity", true},
                                           AcceptCase{"", false}, AcceptCase{"identity", false},
                                           AcceptCase{"deflate", false}, AcceptCase{"gzip;q=0", false},
                                           AcceptCase{"gzip;q=0.0", false}, AcceptCase{"gzip;q=nonsense", false},
                                           AcceptCase{"gzipped", false}, AcceptCase{"utf-8", false},
                                           AcceptCase{"UTF-8, identity", false}));

// Text that compresses as an answer does, with some bytes no piece boundary respects.
std::string journalLike(std::size_t bytes) {
    std::string text;
    for (unsigned i = 0; text.size() < bytes; ++i)
        text += R"({"Id":")" + std::to_string(i) + R"(","Description":"Замена подшипника )" +
                std::to_string(i * 7919 % 1000) + R"("},)";
    text.resize(bytes);
    return text;
}

std::string gzipOf(const std::vector<std::string_view>& pieces) {
    GzipStream stream;
    std::string whole = GzipStream::header();
    bool quick = false;
    for (const std::string_view plain : pieces) {
        // Pieces compressed with either effort join alike.
        const DeflatedPiece piece = deflated(plain, quick ? Effort::Quick : Effort::Best);
        quick = !quick;
        EXPECT_EQ(piece.plainBytes, plain.size());
        whole += piece.bytes;
        stream.add(piece);
    }
    return whole + stream.trailer();
}

// Pieces compressed apart and joined behind one header are one stream that any gzip reader takes whole.
TEST(GzipStream, OfPiecesCompressedApartIsTheirJoinedText) {
    const std::string text = journalLike(700 * 1024);
    const std::vector<std::vector<std::string_view>> splits = {
        {},
        {""},
        {text},
        {std::string_view(text).substr(0, 1), std::string_view(text).substr(1)},
        {std::string_view(text).substr(0, 256 * 1024), "", std::string_view(text).substr(256 * 1024, 256 * 1024),
         std::string_view(text).substr(512 * 1024)},
    };
    for (const auto& pieces : splits) {
        std::string joined;
        for (const std::string_view piece : pieces)
            joined += piece;
        EXPECT_EQ(gunzipped(gzipOf(pieces)), joined) << pieces.size() << " pieces";
    }
}

TEST(GzipStream, ThatIsDamagedIsRefused) {
    const std::string text = journalLike(100 * 1024);
    const std::string whole = gzipOf({text});
    std::string wrongCrc = whole;
    wrongCrc[wrongCrc.size() - 6] ^= 1;
    std::string wrongLength = whole;
    wrongLength.back() ^= 1;
    for (const std::string& damaged :
         {whole.substr(0, whole.size() - 1), whole.substr(0, whole.size() / 2), wrongCrc, wrongLength, text})
        EXPECT_THROW(gunzipped(damaged), std::runtime_error);
}

std::string wireOf(JsonText& text) {
    std::string wire;
    for (const std::string& piece : text.pieces())
        wire += piece;
    EXPECT_EQ(wire.size(), text.size());
    return wire;
}

struct FinishCase {
    const char* name;
    std::size_t bytes;
    JsonText::Encoding encoding;
    bool compressed;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.name;
}

class FinishedText : public ::testing::TestWithParam<FinishCase> {};

// Whether written plain and compressed whole at the end, or written in gzip piece by piece, the text decodes to
// the bytes written; a short one, or one written and finished plain, stays as it was.
TEST_P(FinishedText, DecodesToWhatWasWritten) {
    const FinishCase& c = GetParam();
    const std::string written = journalLike(c.bytes);
    for (const auto writing : {JsonText::Encoding::Identity, c.encoding}) {
        JsonText text(JsonText::PieceSink{}, writing);
        text.append(written);
        text.finish(c.encoding);
        EXPECT_EQ(text.isCompressed(), c.compressed);
        const std::string wire = wireOf(text);
        EXPECT_EQ(c.compressed ? gunzipped(wire) : wire, written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishedText,
    ::testing::Values(
        FinishCase{"Empty", 0, JsonText::Encoding::Gzip, false},
        FinishCase{"JustShort", JsonText::minimumCompressedBytes - 1, JsonText::Encoding::Gzip, false},
        FinishCase{"JustLongEnough", JsonText::minimumCompressedBytes, JsonText::Encoding::Gzip, true},
        FinishCase{"SeveralPieces", 3 * JsonText::deflatedPieceBytes + 17, JsonText::Encoding::Gzip, true},
        FinishCase{"SeveralPiecesPlain", 3 * JsonText::pieceBytes + 17, JsonText::Encoding::Identity, false}),
    [](const auto& info) { return info.param.name; });

// A kept piece put among written ones lands where it was put.
TEST(FinishedText, HoldsAKeptPieceWhereItWasPut) {
    const std::string before = journalLike(300 * 1024), kept = journalLike(5000), after = "]}";
    JsonText text(JsonText::PieceSink{}, JsonText::Encoding::Gzip);
    text.append(before);
    text.appendDeflated(deflatedToKeep(kept));
    text.append(after);
    text.finish(JsonText::Encoding::Gzip);
    ASSERT_TRUE(text.isCompressed());
    EXPECT_EQ(gunzipped(wireOf(text)), before + kept + after);
}

} // namespace
} // namespace journal
