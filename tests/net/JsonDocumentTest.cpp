/*
 * Pins down parseJson: the first of repeated member names wins at every depth, member order
 * survives dump, deep nesting throws std::runtime_error, and any text that is not exactly one JSON
 * value is refused.
 */
#include "JsonDocument.h"

#include <gtest/gtest.h>

namespace {

using journal::Json;
using journal::parseJson;

TEST(ParseJson, KeepsTheFirstOfRepeatedMemberNamesAtEveryDepth) {
    const Json json = parseJson(R"({"a":1,"b":{"c":"first","c":{"deep":[1]},"d":2},"a":[3,{"x":1}]})");
    // The later "c" and "a" are dropped with everything nested in them; "d" keeps its place after
    // the first "c".
    EXPECT_EQ(json.dump(), R"({"a":1,"b":{"c":"first","d":2}})");
}

TEST(ParseJson, KeepsMemberOrderAndWhiteSpaceAround) {
    EXPECT_EQ(parseJson(" \t\r\n{\"z\":1,\"a\":2}\n").dump(), R"({"z":1,"a":2})");
}

TEST(ParseJson, RefusesHostileNestingInsteadOfOverflowingTheStack) {
    EXPECT_NO_THROW(parseJson(std::string(500, '[') + std::string(500, ']')));
    // 500 levels must parse and 100000 must throw, so the nesting limit lies between them.
    EXPECT_THROW(parseJson(std::string(100000, '[') + std::string(100000, ']')), std::runtime_error);
}

TEST(ParseJson, RejectsAnythingButExactlyOneValue) {
    for (const std::string text :
         {"", "  ", "{\"a\":1}x", "{\"a\":1}{}", "{\"a\":1", "<html></html>", "{'a':1}", "{\"a\":\"\xff\"}", "[1,]"}) {
        EXPECT_THROW(parseJson(text), std::runtime_error) << text;
    }
}

} // namespace
