#pragma once

#include "AnswerValue.h"
#include "JsonDocument.h"

#include <optional>
#include <string>

namespace journal::testing {

// An answer value as a document of the JSON library, so tests can compare and build answers.
Json asJson(const AnswerValue& value);
AnswerValue answerOf(const Json& value);

// A list a window keeps from its answers, as JSON text; "none" when it keeps none.
std::string keptListText(const std::optional<AnswerValue>& list);

} // namespace journal::testing
