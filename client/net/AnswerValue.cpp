/*
 * Parses server answers with simdjson into a shared document and gives read-only views of its
 * elements. parseAnswer pads the body, skips a leading byte order mark and parses with a
 * per-thread parser. An answer refused only for a number is rewritten through the other JSON
 * library and parsed again. Each AnswerValue holds a shared pointer to its document, so values
 * found through member or findPath keep the document alive after the root value is gone.
 */
#include "AnswerValue.h"

#include "JsonDocument.h"
#include "WireFormat.h"

#include <stdexcept>

namespace journal {
namespace {

// Readers and writers of documents recurse; a hostile nesting depth must not overflow the stack.
constexpr std::size_t kMaxDepth = 512;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One parser for the whole program: its buffers, sized by the largest answer so far, serve every later answer.
simdjson::dom::parser& answerParser() {
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser made;
        // Capacity zero lets the parser grow to each answer, while kMaxDepth caps nesting. An
        // allocation failure throws on the first use in a thread.
        if (made.allocate(0, kMaxDepth) != simdjson::SUCCESS)
            throw std::runtime_error("no memory for the JSON parser");
        return made;
    }();
    return parser;
}

std::shared_ptr<AnswerDocument> parseDocument(std::string& body) {
    // simdjson reads SIMDJSON_PADDING bytes past the end, so the capacity is raised here and parse
    // is told not to copy the text.
    if (body.capacity() < body.size() + simdjson::SIMDJSON_PADDING)
        body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    std::string_view text = body;
    // Only the view skips the mark. The end of the text, and the padding after it, stay in body's
    // buffer.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    auto answer = std::make_shared<AnswerDocument>();
    const simdjson::error_code error =
        answerParser().parse_into_document(answer->document, text.data(), text.size(), false).error();
    if (error == simdjson::SUCCESS)
        return answer;
    // Integers beyond 64 bits are numbers all the same: read as floating point, as the writer's parser reads them.
    // That parser stops at a NUL byte, so text holding one must not take this way past the strict reader.
    if (error == simdjson::NUMBER_ERROR && text.find('\0') == std::string_view::npos) {
        // A rewrite equal to the text would fail the same way again, so that case falls through to
        // the throw instead of recursing.
        std::string rewritten = wireJson(parseJson(text));
        if (rewritten != text)
            return parseDocument(rewritten);
    }
    throw std::runtime_error(std::string("unreadable JSON: ") + simdjson::error_message(error));
}

const AnswerValue& nullValue() {
    // A default AnswerValue shares this parsed null, so its kind is Null and its text is "null".
    static const AnswerValue null = parseAnswer("null");
    return null;
}

} // namespace

AnswerValue::AnswerValue()
    : AnswerValue(nullValue()) {}

AnswerValue::Kind AnswerValue::kind() const {
    switch (fElement.type()) {
    case simdjson::dom::element_type::ARRAY:
        return Kind::Array;
    case simdjson::dom::element_type::OBJECT:
        return Kind::Object;
    case simdjson::dom::element_type::STRING:
        return Kind::String;
    case simdjson::dom::element_type::BOOL:
        return Kind::Boolean;
    case simdjson::dom::element_type::NULL_VALUE:
        return Kind::Null;
    default:
        // Every integer and floating kind ends here as Number.
        return Kind::Number;
    }
}

// Returns nothing for a value that is not an object or lacks the key. A found member shares
// fAnswer with its parent.
std::optional<AnswerValue> AnswerValue::member(std::string_view name) const {
    if (!fElement.is_object())
        return std::nullopt;
    simdjson::dom::element found;
    if (fElement.get_object().at_key(name).get(found) != simdjson::SUCCESS)
        return std::nullopt;
    return AnswerValue(fAnswer, found);
}

QString AnswerValue::text() const {
    return textOf(fElement);
}

AnswerValue parseAnswer(std::string body) {
    std::shared_ptr<const AnswerDocument> answer = parseDocument(body);
    const simdjson::dom::element root = answer->document.root();
    return AnswerValue(std::move(answer), root);
}

QString textOf(simdjson::dom::element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case simdjson::dom::element_type::INT64:
        return QString::number(value.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return QString::number(value.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE:
        // Doubles are formatted through the Json overload of textOf.
        return textOf(Json(value.get_double().value_unsafe()));
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case simdjson::dom::element_type::NULL_VALUE:
        return QStringLiteral("null");
    default:
        // Arrays and objects give an empty string.
        return {};
    }
}

// For "machine.title" the dot is at 7, so member("machine") is read and the path becomes "title".
// With no dot left, member("title") is returned. A missing step ends the loop with nothing.
std::optional<AnswerValue> findPath(const AnswerValue& root, std::string_view dottedPath) {
    std::optional<AnswerValue> node = root;
    while (node) {
        const std::size_t dot = dottedPath.find('.');
        node = node->member(dottedPath.substr(0, dot));
        if (dot == std::string_view::npos)
            return node;
        dottedPath.remove_prefix(dot + 1);
    }
    return node;
}

} // namespace journal
