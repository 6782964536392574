#pragma once

#include "kept/CompressedAnswers.h"
#include "kept/KeptJournal.h"
#include "protocol/Failure.h"
#include "protocol/OverwriteGuard.h"
#include "storage/ConnectionPool.h"
#include "text/DateTimeFormat.h"
#include "text/JsonWriter.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace journal::protocol {

class CommandInput;
struct CommandDefinition;

// A wrong key is refused as any command is, and counted apart; a full disk is a failure the plant's IT must hear of.
enum class Outcome { Success, Refused, WrongKey, Failed, DiskFull };

struct Answer {
    JsonText body;
    Outcome outcome = Outcome::Success;
    std::string command; // the command's name when it was one of the protocol, else empty
    std::string fault;   // for Failed: what went wrong inside, for the server's log only
    // The body is what follows the pieces handed to the sink: the end of the list, or of a list broken off by an
    // error. Otherwise pieces handed over are followed by nothing that could end them.
    bool endsHandedPieces = false;
};

nlohmann::json refusalBody(std::string_view message);

// Whether the changes commands make go into the history. The server always records them; Unrecorded is the baseline
// that the history's cost is measured against.
enum class ChangeHistory { Recorded, Unrecorded };

// Carries out one command: checks the key, reads the command object and runs its handler in one transaction.
// A transaction that lost a race with another writer is run again, up to maxAttempts in all.
class Protocol {
public:
    static constexpr int maxAttempts = 3;

    Protocol(storage::ConnectionPool& database, ServerFormats formats, std::string accessKey,
             ChangeHistory history = ChangeHistory::Recorded);

    // `data` and `key` are the decoded form fields, absent when the form lacks them. A command that only reads
    // hands the full pieces of a long answer to `sink` as it writes them; should it fail after that, its answer
    // is the error, and the pieces handed over must not be taken for a whole answer. The answer is in `encoding`
    // but when it is too short to gain by it (see JsonText::finish). `client` is the address the request came
    // from, which the history keeps with each change.
    Answer answer(const std::optional<std::string>& data, const std::optional<std::string>& key,
                  const JsonText::PieceSink& sink = {}, JsonText::Encoding encoding = JsonText::Encoding::Identity,
                  const std::string& client = {}) const;

private:
    // What a command is run with besides its own fields.
    struct Exchange {
        const JsonText::PieceSink& sink;
        JsonText::Encoding encoding;
        const std::string& client;
    };

    Answer answerUnfinished(const std::optional<std::string>& data, const std::optional<std::string>& key,
                            const Exchange& exchange) const;
    Answer run(const nlohmann::json& command, std::string_view name, const Exchange& exchange) const;
    JsonText runOnce(const CommandDefinition& definition, const CommandInput& input, const std::string& request,
                     const Exchange& exchange) const;

    storage::ConnectionPool& database_;
    ServerFormats formats_;
    std::string accessKey_;
    ChangeHistory history_;
    mutable kept::KeptJournal keptJournal_;
    mutable kept::CompressedAnswers compressedAnswers_;
    mutable OverwriteGuard overwriteGuard_;
};

} // namespace journal::protocol
