/*
 * Checks that a second database answers the list commands exactly as the first one does. For each
 * command in listCommands it builds the answer a server would send on each connection and compares
 * the two. At the first pair that differ, it reports the command, the byte offset where they part,
 * and a window of text around that offset from both answers. answerText runs each command through
 * the same handler table, input reader and answer builder the server uses, asking for an
 * uncompressed answer that is taken whole.
 */
#include "migration/ListComparison.h"

#include "protocol/CommandInput.h"
#include "protocol/Commands.h"
#include "protocol/ListAnswers.h"
#include "storage/JournalStore.h"

#include <algorithm>

namespace journal::migration {
namespace {

// Each of these needs no member besides "command", so answerText builds its document from the name
// alone.
constexpr std::string_view listCommands[] = {"all_service", "all_machine", "all_workshop", "all_repairman",
                                             "load_list_data"};

// How much of each answer a mismatch shows on either side of where they part.
constexpr std::size_t shownBytes = 60;

// The answer as a server on `sql` sends it, uncompressed.
std::string answerText(storage::SqlConnection& sql, const ServerFormats& formats, std::string_view command) {
    const nlohmann::json document{{"command", command}};
    const protocol::CommandInput input(document, formats);
    storage::JournalStore store(sql);
    const protocol::ListAnswers answers(store, formats);
    const JsonText::PieceSink keepWhole;
    const protocol::CommandContext context{input, store, answers, keepWhole, JsonText::Encoding::Identity};
    JsonText text = protocol::findCommand(command)->handle(context);
    // Finished in the identity encoding, so takeWhole returns plain JSON bytes that compare
    // directly.
    text.finish(JsonText::Encoding::Identity);
    return text.takeWhole();
}

bool continuesCharacter(const std::string& text, std::size_t at) {
    // True for a UTF-8 continuation byte (10xxxxxx). A position past the end never counts as one.
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Whole characters only: the report is read on a terminal.
std::string around(const std::string& text, std::size_t offset) {
    // The window spans up to shownBytes on each side: offset 100 gives bytes 40 to 160. Both ends
    // then move inward until each sits on the first byte of a character.
    std::size_t from = offset > shownBytes ? offset - shownBytes : 0;
    std::size_t to = std::min(text.size(), offset + shownBytes);
    while (continuesCharacter(text, from))
        ++from;
    while (continuesCharacter(text, to))
        --to;
    return text.substr(from, to - from);
}

} // namespace

std::optional<ListMismatch> compareLists(storage::SqlConnection& source, storage::SqlConnection& target,
                                         const ServerFormats& formats) {
    for (const std::string_view command : listCommands) {
        const std::string before = answerText(source, formats, command);
        const std::string after = answerText(target, formats, command);
        if (before == after)
            continue;
        // mismatch gives the first differing position. When one answer is a prefix of the other,
        // that position is the shorter answer's length.
        const std::size_t offset = static_cast<std::size_t>(std::ranges::mismatch(before, after).in1 - before.begin());
        return ListMismatch{std::string(command), offset, around(before, offset), around(after, offset)};
    }
    return std::nullopt;
}

} // namespace journal::migration
