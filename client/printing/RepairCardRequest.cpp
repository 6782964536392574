/*
 * Gathers what a repair card needs from the server, in three exchanges: the record's details, then
 * the repairmen's list, then the machines' list. A refusal at any step stops the rest and gives
 * none. Exchange failures and unreadable answers become one message each in the message sink.
 */
#include "RepairCardRequest.h"

#include "AnswerReading.h"
#include "JsonLoad.h"
#include "MessageSink.h"
#include "RepairCardSource.h"
#include "RequestServer.h"

namespace journal {
namespace {

// None after a refusal, which the exchange has already shown.
std::optional<RecordTable> askList(const char* command, std::string_view member, RecordTable table) {
    // The command is sent alone. The answer's member at `member` is loaded into the table taken by
    // value, which is then given back.
    const std::optional<AnswerValue> answer = askServer(Json{{"command", command}});
    if (!answer)
        return std::nullopt;
    reloadTable(table, findPath(*answer, member));
    return table;
}

} // namespace

std::optional<RepairCard> askRepairCard(const RecordTable& journal, int row) {
    // The row is checked before any exchange, so a bad row costs no request.
    if (row < 0 || row >= journal.rowCount()) {
        messageSink().View(kNoRowForCardMessage, false);
        return std::nullopt;
    }
    try {
        const std::optional<AnswerValue> answer =
            askServer(Json{{"command", "view_service"}, {"id_service", recordField(journal, row, "Id").toStdString()}});
        if (!answer)
            return std::nullopt;
        const std::optional<AnswerValue> view = answer->member("view");
        // Without "view", the answer counts as unreadable and ends in the unreadable message
        // below.
        if (!view)
            throw UnusableAnswer("view");
        const ServiceView details = readServiceView(*view);
        const std::optional<RecordTable> repairmen = askList("all_repairman", "data", makeRepairmanTable());
        if (!repairmen)
            return std::nullopt;
        const std::optional<RecordTable> machines = askList("all_machine", "data.machine", makeMachineTable());
        if (!machines)
            return std::nullopt;
        return makeRepairCard(journal, row, details, *repairmen, *machines);
    } catch (const ExchangeFailed&) {
        messageSink().View(kCardUnavailableMessage, false);
    } catch (const std::runtime_error&) {
        // An answer without its members (UnusableAnswer) or a list that does not fit its table.
        messageSink().View(kCardUnreadableMessage, false);
    }
    return std::nullopt;
}

} // namespace journal
