/*
 * Converts answer values to and from the JSON library's documents by going through their text, and
 * shows an optional kept list as text.
 */
#include "AnswerJson.h"

#include "WireFormat.h"

namespace journal::testing {

Json asJson(const AnswerValue& value) {
    return parseJson(simdjson::to_string(value.element()));
}

AnswerValue answerOf(const Json& value) {
    return parseAnswer(wireJson(value));
}

std::string keptListText(const std::optional<AnswerValue>& list) {
    return list ? asJson(*list).dump() : "none";
}

} // namespace journal::testing
