/*
 * Turns one request into an Answer in three steps. answer checks the key and the form, run maps
 * the command's failures to outcomes and retries lost races, and runOnce carries out a single
 * attempt in its own transaction. Within that transaction the overwrite guard checks an edit
 * before its handler and remembers a read after it, and a gzip read may be served from the
 * compressed answers kept for the journal's state. Reads may stream pieces to the sink; handedOver
 * then marks that neither a retry nor a plain error answer can stand for the whole.
 */
#include "protocol/Protocol.h"

#include "protocol/Commands.h"
#include "protocol/Refusal.h"
#include "storage/Transaction.h"
#include "text/JsonNesting.h"

namespace journal::protocol {
namespace {

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool sameKey(std::string_view given, std::string_view expected) {
    // Any difference in length or any differing byte leaves a bit set. The loop always runs over
    // the whole given key, taking the expected key's bytes by index modulo its length.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
    return difference == 0;
}

Answer refused(std::string_view message, std::string command = {}) {
    return {refusalBody(message), Outcome::Refused, std::move(command), {}};
}

Answer failed(std::string_view message, std::string command, std::string fault) {
    return {refusalBody(message), Outcome::Failed, std::move(command), std::move(fault)};
}

// Recovers the message of a stored exception by rethrowing it, for the fault kept in the server's
// log.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

} // namespace

nlohmann::json refusalBody(std::string_view message) {
    return {{"error", message}};
}

Protocol::Protocol(storage::ConnectionPool& database, ServerFormats formats, std::string accessKey,
                   ChangeHistory history)
    : database_(database)
    , formats_(std::move(formats))
    , accessKey_(std::move(accessKey))
    , history_(history)
    , keptJournal_(formats_) {}

Answer Protocol::answer(const std::optional<std::string>& data, const std::optional<std::string>& key,
                        const JsonText::PieceSink& sink, JsonText::Encoding encoding, const std::string& client) const {
    Answer answer = answerUnfinished(data, key, {sink, encoding, client});
    answer.body.finish(encoding);
    return answer;
}

Answer Protocol::answerUnfinished(const std::optional<std::string>& data, const std::optional<std::string>& key,
                                  const Exchange& exchange) const {
    // A wrong or absent key is answered before the data is looked at, with its own outcome.
    if (!key || !sameKey(*key, accessKey_))
        return {refusalBody("Неверный ключ доступа."), Outcome::WrongKey, {}, {}};
    if (!data)
        return refused("В запросе нет поля data.");
    // Depth is measured on the raw text, so a deeply nested command is refused without being
    // parsed.
    if (nestsDeeperThan(*data, mostNestingLevels))
        return refused("Команда вложена слишком глубоко: допускается не более " + std::to_string(mostNestingLevels) +
                       " уровней массивов и объектов.");
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and
    // so is refused below.
    const nlohmann::json command = nlohmann::json::parse(*data, nullptr, false);
    if (!command.is_object())
        return refused("Поле data должно содержать объект JSON.");
    const auto name = command.find("command");
    if (name == command.end() || !name->is_string())
        return refused("В запросе нет команды.");
    return run(command, name->get_ref<const std::string&>(), exchange);
}

Answer Protocol::run(const nlohmann::json& command, std::string_view name, const Exchange& exchange) const {
    const CommandDefinition* definition = findCommand(name);
    if (definition == nullptr)
        return refused("Неизвестная команда.");
    std::string commandName(definition->name);
    bool handedOver = false;
    JsonText::PieceSink countedSink;
    // Only a reading command streams; a writer gets an empty sink and answers whole. The wrapper
    // records that a piece left, which decides whether a retry is still possible.
    if (exchange.sink && !definition->writes) {
        countedSink = [&](std::string full) {
            handedOver = true;
            return exchange.sink(std::move(full));
        };
    }
    try {
        const CommandInput input(command, formats_);
        const std::string request = command.dump();
        // With maxAttempts of 3, a third conflict escapes to the handlers below.
        for (int attempt = 1;; ++attempt) {
            try {
                JsonText body = runOnce(*definition, input, request, {countedSink, exchange.encoding, exchange.client});
                return {std::move(body), Outcome::Success, std::move(commandName), {}, handedOver};
            } catch (const storage::SerializationConflict&) {
                // Rolled back whole, so running it again cannot apply it twice; but what was sent stays sent.
                if (attempt == maxAttempts || handedOver)
                    throw;
            }
        }
    } catch (FailedMidway& midway) {
        // A failure after pieces were streamed: the rest ends those pieces, so endsHandedPieces is
        // set.
        return {std::move(midway.rest), Outcome::Failed, std::move(commandName), describe(midway.cause), true};
    } catch (const Refusal& refusal) {
        return refused(refusal.what(), std::move(commandName));
    } catch (const storage::ConstraintViolation&) {
        return refused("Связанная запись была изменена или удалена другим пользователем. Обновите список.",
                       std::move(commandName));
    } catch (const storage::DatabaseUnavailable& error) {
        return failed(databaseUnavailableMessage, std::move(commandName), error.what());
    } catch (const storage::DiskFull& error) {
        return {refusalBody(diskFullMessage), Outcome::DiskFull, std::move(commandName), error.what()};
    } catch (const std::exception& error) {
        return failed(commandFailedMessage, std::move(commandName), error.what());
    } catch (...) {
        return failed(commandFailedMessage, std::move(commandName), "an exception of unknown type");
    }
}

JsonText Protocol::runOnce(const CommandDefinition& definition, const CommandInput& input, const std::string& request,
                           const Exchange& exchange) const {
    const JsonText::PieceSink& sink = exchange.sink;
    const JsonText::Encoding encoding = exchange.encoding;
    storage::Transaction transaction(database_, definition.writes);
    // Each change goes into the history in its own transaction, with the command and whom it came from.
    std::optional<storage::ChangeOrigin> origin;
    // Changes are tagged with the client and the command only for writers while the history is
    // recorded; otherwise the store gets no origin.
    if (definition.writes && history_ == ChangeHistory::Recorded)
        origin = storage::ChangeOrigin{exchange.client, std::string(definition.name), std::nullopt};
    storage::JournalStore store(transaction.sql(), std::move(origin));
    // Checked before the handler, so a refused edit never reaches it.
    overwriteGuard_.check(definition.name, input, transaction.sql(), exchange.client);
    // A writer's own changes are not yet what the state it reads stands for: it neither takes nor keeps the journal.
    const ListAnswers answers(store, formats_, definition.writes ? nullptr : &keptJournal_);
    // A change is answered whole before its commit, so that what the client reads is what was committed.
    const auto write = [&](const JsonText::PieceSink& to) {
        return definition.handle({input, store, answers, to, encoding});
    };
    // A read asked again in the same state is answered with what it was compressed into before.
    std::optional<storage::JournalStore::JournalState> state;
    // The cache is keyed by the request text and the journal's state token. Commands that read the
    // clock are left out, since the same state could give a different answer.
    if (!definition.writes && !definition.readsTheClock && encoding == JsonText::Encoding::Gzip)
        state = store.journalState();
    JsonText body = state ? compressedAnswers_.answer(request, state->token, sink, write) : write(sink);
    // Passing the state's latest change keeps the base equal to the state that the cached or fresh
    // answer reflects.
    overwriteGuard_.remember(definition.name, input, transaction.sql(), exchange.client,
                             state ? std::optional(state->latestChange) : std::nullopt);
    transaction.commit();
    return body;
}

} // namespace journal::protocol
