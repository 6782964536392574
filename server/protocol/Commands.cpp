/*
 * Implements every command the server answers, together with the table findCommand searches by
 * name. Each handler reads members through the context's CommandInput, checks that referenced
 * records exist in the store, then reads or changes data through the JournalStore and ListAnswers.
 * The journal and machine lists are streamed to the answer sink by dataAnswer; every other answer
 * is built as one JSON value. A missing record or a bad value ends the command with a Refusal that
 * carries the user's message, and each table entry is marked as reading or writing.
 */
#include "protocol/Commands.h"

#include "protocol/Failure.h"
#include "protocol/RecordFields.h"
#include "protocol/Refusal.h"
#include "protocol/SortFields.h"
#include "reliability/Report.h"
#include "text/JsonNesting.h"
#include "text/UnicodeText.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace journal::protocol {
namespace {

using nlohmann::json;
using namespace storage;

// searchText counts this length in characters, not bytes.
constexpr std::size_t minimumSearchLength = 3;

json success() {
    return {{"success", true}};
}

json success(const char* member, json payload) {
    return {{"success", true}, {member, std::move(payload)}};
}

// {"data": ..., "success": true} written as the list is read, the members in a dumped document's order.
template <typename WriteData>
JsonText dataAnswer(const CommandContext& context, WriteData writeData) {
    // The answer is written to the context's sink in the context's encoding, so part of a long
    // list may be handed over while the rest is still being written.
    JsonText text(context.answerSink, context.answerEncoding);
    JsonWriter out(text);
    out.beginObject();
    out.key("data");
    // Depth inside the outer object, taken right after the data key; closeTo returns to this
    // level.
    const std::size_t depth = out.depth();
    try {
        writeData(out);
    } catch (...) {
        // Nothing has been handed over yet, so the exception passes on untouched and the caller
        // can still answer in full some other way.
        if (!text.handedOver())
            throw;
        // Part of the answer is already out: every array and object opened by writeData is closed
        // and an "error" member with the failure's message is added. The finished text then
        // travels with the exception in FailedMidway, so what was sent still ends as complete
        // JSON.
        out.closeTo(depth);
        out.member("error", failureMessage(std::current_exception()));
        out.endObject();
        throw FailedMidway{std::move(text), std::current_exception()};
    }
    out.key("success");
    out.boolean(true);
    out.endObject();
    return text;
}

std::string searchText(const CommandInput& input) {
    // Trimmed before counting: "  ab " is 2 characters and refused.
    std::string text = trimmed(input.text("search"));
    const std::size_t length = characterCount(text);
    if (length < minimumSearchLength)
        throw Refusal("Для поиска введите не менее 3 символов.");
    // No text searched is longer than a description; a longer pattern would only make the database work.
    if (length > descriptionLimit)
        throw Refusal("Текст для поиска длиннее " + std::to_string(descriptionLimit) +
                      " символов: такого текста в справочниках нет.");
    return text;
}

void requireRemoved(RemoveResult result, const char* notFound, const char* inUse) {
    // Any other result counts as removed and passes. The two failures get the messages the caller
    // supplies.
    if (result == RemoveResult::NotFound)
        throw Refusal(notFound);
    if (result == RemoveResult::InUse)
        throw Refusal(inUse);
}

// A save carries "0" for the id; the database numbers the new record, so only the member's presence counts.
void requireNewRecordId(const CommandInput& input, std::string_view member) {
    // Throws when the member is missing or is not a string; its value is never used.
    input.text(member);
}

// --- journal ---

std::vector<RecordId> crewIds(const CommandContext& context) {
    const std::string text = context.input.text("ids_repairman_service");
    // The crew arrives as a JSON document inside a string member, such as {"ids_repairman": ["3",
    // "7"]}. Too deep a text becomes null, and a text that does not parse becomes a discarded
    // value. Neither is an object, so both end in the same refusal as a missing or non-array list.
    const json crew = nestsDeeperThan(text, mostNestingLevels) ? json() : json::parse(text, nullptr, false);
    const auto ids = crew.is_object() ? crew.find("ids_repairman") : crew.end();
    if (ids == crew.end() || !ids->is_array())
        throw Refusal("Поле «ids_repairman_service» должно содержать список ремонтников.");
    std::vector<RecordId> result;
    for (const json& id : *ids) {
        if (!id.is_string())
            throw Refusal("Поле «ids_repairman_service» должно содержать номера ремонтников строками.");
        // Every id is checked for form and for existence, and one unknown repairman refuses the
        // whole record. The list keeps first-seen order: ["3", "3", "7"] gives 3, 7.
        const RecordId repairmanId = parseRecordId(trimmed(id.get<std::string>()), "ids_repairman_service");
        if (!context.store.hasRepairman(repairmanId))
            throw Refusal("Ремонтник №" + std::to_string(repairmanId) + " не найден.");
        // Repairmen sharing a name arrive once per chosen line; each belongs to the record once.
        if (std::find(result.begin(), result.end(), repairmanId) == result.end())
            result.push_back(repairmanId);
    }
    return result;
}

ServiceInput serviceInput(const CommandContext& context) {
    const CommandInput& input = context.input;
    ServiceInput service;
    // The machine is checked before any other field is read, so a missing machine is reported
    // first. From there the first failing field ends the command, and only one fault is reported
    // per save.
    service.machineId = input.recordId("id_machine_service");
    if (!context.store.hasMachine(service.machineId))
        throw Refusal("Оборудование №" + std::to_string(service.machineId) + " не найдено.");
    service.description = input.boundedText("description_service", "Описание", descriptionLimit);
    service.repairmanIds = crewIds(context);
    service.start = {input.date("start_date_service"), input.time("start_time_service")};
    const bool hasFinishDate = input.optionalText("finish_date_service").has_value();
    const bool hasFinishTime = input.optionalText("finish_time_service").has_value();
    // The finish date and time must both be present or both absent. Absent together, they leave
    // finish empty.
    if (hasFinishDate != hasFinishTime)
        throw Refusal("Окончание ремонта нужно указать датой и временем.");
    if (hasFinishDate) {
        service.finish = DateTime{input.date("finish_date_service"), input.time("finish_time_service")};
        // A finish equal to the start is accepted; only an earlier one is refused.
        if (*service.finish < service.start)
            throw Refusal("Окончание ремонта не может быть раньше его начала.");
    }
    return service;
}

// all_service and delete_service pass no order, so the default SortOrder is used.
JsonText journalAnswer(const CommandContext& context, SortOrder<ServiceColumn> order = {}) {
    return dataAnswer(context, [&](JsonWriter& out) { context.answers.journal(out, order); });
}

JsonText allService(const CommandContext& context) {
    return journalAnswer(context);
}

JsonText sortService(const CommandContext& context) {
    return journalAnswer(context, serviceOrder(context.input));
}

JsonText deleteService(const CommandContext& context) {
    if (!context.store.removeService(context.input.recordId("id")))
        throw Refusal("Запись журнала не найдена.");
    // The answer is the whole journal as it stands after the removal.
    return journalAnswer(context);
}

JsonText loadListData(const CommandContext& context) {
    return success("list", context.answers.pickLists());
}

json serviceDetails(const CommandContext& context, const char* member, bool withUid) {
    // withUid selects which of the two detail forms ListAnswers builds. An empty result means no
    // such record exists.
    auto details = context.answers.serviceDetails(context.input.recordId("id_service"), withUid);
    if (!details)
        throw Refusal("Запись журнала не найдена.");
    return success(member, std::move(*details));
}

JsonText uidService(const CommandContext& context) {
    return serviceDetails(context, "uid", true);
}

JsonText viewService(const CommandContext& context) {
    return serviceDetails(context, "view", false);
}

// Unlike the other saves, this one requires no id member.
JsonText saveService(const CommandContext& context) {
    context.store.addService(serviceInput(context));
    return success();
}

JsonText editService(const CommandContext& context) {
    const RecordId id = context.input.recordId("id_service");
    // The id is read first and the fields next, before the update runs. So a bad field is refused
    // even for an id that does not exist, and "not found" appears only when every field is valid.
    if (!context.store.updateService(id, serviceInput(context)))
        throw Refusal("Запись журнала не найдена.");
    return success();
}

// --- machines ---

MachineInput machineInput(const CommandContext& context) {
    // The machine's own fields are read by readMachineFields; the workshop is read and checked
    // here.
    MachineInput machine = readMachineFields(context.input);
    machine.workshopId = context.input.recordId("id_workshop");
    if (!context.store.hasWorkshop(machine.workshopId))
        throw Refusal("Цех №" + std::to_string(machine.workshopId) + " не найден.");
    return machine;
}

JsonText machineAnswer(const CommandContext& context, SortOrder<MachineColumn> order = {},
                       const std::optional<std::string>& search = {}) {
    return dataAnswer(context, [&](JsonWriter& out) { context.answers.machineDirectory(out, order, search); });
}

JsonText allMachine(const CommandContext& context) {
    return machineAnswer(context);
}

JsonText searchMachine(const CommandContext& context) {
    // searchText throws before dataAnswer starts, so a refused search hands nothing over.
    return machineAnswer(context, {}, searchText(context.input));
}

JsonText sortMachine(const CommandContext& context) {
    return machineAnswer(context, machineOrder(context.input));
}

JsonText deleteMachine(const CommandContext& context) {
    // After a removal the reply is the refreshed directory. A machine that the journal still
    // refers to is refused with the in-use message.
    requireRemoved(context.store.removeMachine(context.input.recordId("id")), "Оборудование не найдено.",
                   "Оборудование нельзя удалить: на него есть записи в журнале ремонтов.");
    return machineAnswer(context);
}

JsonText saveMachine(const CommandContext& context) {
    requireNewRecordId(context.input, "id_machine");
    context.store.addMachine(machineInput(context));
    return success();
}

JsonText editMachine(const CommandContext& context) {
    const RecordId id = context.input.recordId("id_machine");
    if (!context.store.updateMachine(id, machineInput(context)))
        throw Refusal("Оборудование не найдено.");
    return success();
}

// --- workshops ---

json workshopAnswer(const CommandContext& context) {
    // Workshops and repairmen are built as one json value and are not streamed.
    return success("data", context.answers.workshops());
}

JsonText allWorkshop(const CommandContext& context) {
    return workshopAnswer(context);
}

JsonText searchWorkshop(const CommandContext& context) {
    return success("data", context.answers.workshops({}, searchText(context.input)));
}

JsonText sortWorkshop(const CommandContext& context) {
    return success("data", context.answers.workshops(workshopOrder(context.input)));
}

JsonText deleteWorkshop(const CommandContext& context) {
    // A workshop that still holds machines is refused with the in-use message.
    requireRemoved(context.store.removeWorkshop(context.input.recordId("id")), "Цех не найден.",
                   "Цех нельзя удалить: в нём стоит оборудование.");
    return workshopAnswer(context);
}

JsonText saveWorkshop(const CommandContext& context) {
    // Only the member's presence is checked; readWorkshop then reads the fields.
    requireNewRecordId(context.input, "id_workshop");
    context.store.addWorkshop(readWorkshop(context.input));
    return success();
}

JsonText editWorkshop(const CommandContext& context) {
    const RecordId id = context.input.recordId("id_workshop");
    if (!context.store.updateWorkshop(id, readWorkshop(context.input)))
        throw Refusal("Цех не найден.");
    return success();
}

// --- repairmen ---

json repairmanAnswer(const CommandContext& context) {
    return success("data", context.answers.repairmen());
}

JsonText allRepairman(const CommandContext& context) {
    return repairmanAnswer(context);
}

JsonText searchRepairman(const CommandContext& context) {
    return success("data", context.answers.repairmen({}, searchText(context.input)));
}

JsonText sortRepairman(const CommandContext& context) {
    return success("data", context.answers.repairmen(repairmanOrder(context.input)));
}

JsonText deleteRepairman(const CommandContext& context) {
    // A repairman named in journal records is refused with the in-use message.
    requireRemoved(context.store.removeRepairman(context.input.recordId("id")), "Ремонтник не найден.",
                   "Ремонтника нельзя удалить: он указан в записях журнала ремонтов.");
    return repairmanAnswer(context);
}

JsonText saveRepairman(const CommandContext& context) {
    requireNewRecordId(context.input, "id_repairman");
    context.store.addRepairman(readRepairman(context.input));
    return success();
}

JsonText editRepairman(const CommandContext& context) {
    const RecordId id = context.input.recordId("id_repairman");
    if (!context.store.updateRepairman(id, readRepairman(context.input)))
        throw Refusal("Ремонтник не найден.");
    return success();
}

// --- reliability ---

// Hours and percents in the hundredths every report shows; null for a figure the period does not define.
json hundredths(std::optional<std::int64_t> value) {
    // Reliability figures arrive as integers in hundredths: 12345 becomes 123.45, and an empty
    // value becomes JSON null.
    return value ? json(static_cast<double>(*value) / 100) : json();
}

json tallyMembers(const reliability::Tally& tally) {
    // Machines, workshops, months and the total all start from these members, so every level of
    // the report carries the same figures.
    return {{"repairs", tally.repairs},
            {"unfinished", tally.unfinished},
            {"downtime", hundredths(tally.downtimeHundredths())},
            {"mttr", hundredths(tally.mttrHundredths())},
            {"mtbf", hundredths(tally.mtbfHundredths())},
            {"availability", hundredths(tally.availabilityHundredths())}};
}

JsonText reliabilityFigures(const CommandContext& context) {
    const ServerFormats& formats = context.input.formats();
    const Date from = context.input.date("from_date");
    const Date to = context.input.date("to_date");
    // ReportPeriod's std::invalid_argument is rethrown as a Refusal with the same text, so a bad
    // period reaches the user as a refusal. The current local time is passed along with the two
    // dates.
    const auto period = [&] {
        try {
            return reliability::ReportPeriod(from, to, utcToLocal(currentUtc()), formats);
        } catch (const std::invalid_argument& refused) {
            throw Refusal(refused.what());
        }
    }();
    const reliability::Report report =
        reliability::reliabilityReport(reliability::readPlant(context.store.sql(), period), period);
    json machines = json::array();
    for (const reliability::MachineRow& row : report.machines) {
        json machine = tallyMembers(row.tally);
        // Record ids are sent as strings, as the other answers send them.
        machine.update({{"id", std::to_string(row.id)},
                        {"name", row.title},
                        {"inventory", row.inventory},
                        {"workshop", row.workshop}});
        machines.push_back(std::move(machine));
    }
    json workshops = json::array();
    for (const reliability::WorkshopRow& row : report.workshops) {
        json workshop = tallyMembers(row.tally);
        workshop.update({{"id", std::to_string(row.id)}, {"name", row.title}, {"units", row.tally.units}});
        workshops.push_back(std::move(workshop));
    }
    json months = json::array();
    for (const reliability::MonthRow& row : report.months) {
        json month = tallyMembers(row.tally);
        month["month"] = row.text();
        months.push_back(std::move(month));
    }
    json answer = success();
    answer["period"] = {{"from", formats.formatDate(from)},
                        {"to", formats.formatDate(to)},
                        {"hours", hundredths((period.span().length() * 100 + 1800) / 3600)}};
    answer["machines"] = std::move(machines);
    answer["workshops"] = std::move(workshops);
    answer["months"] = std::move(months);
    answer["total"] = tallyMembers(report.total);
    return answer;
}

// Names for the second field of each entry, so the table reads as words.
constexpr bool reads = false;
constexpr bool writes = true;

// The size must match the entries: adding a command means raising 27, since a larger size would
// pad the table with empty entries and a smaller one does not compile. Only reliability sets the
// fourth field; the others keep its default.
constexpr std::array<CommandDefinition, 27> commands = {{
    {"all_service", reads, allService},
    {"sort_service", reads, sortService},
    {"delete_service", writes, deleteService},
    {"load_list_data", reads, loadListData},
    {"uid_service", reads, uidService},
    {"view_service", reads, viewService},
    {"save_service", writes, saveService},
    {"edit_service", writes, editService},
    {"all_machine", reads, allMachine},
    {"search_machine", reads, searchMachine},
    {"sort_machine", reads, sortMachine},
    {"delete_machine", writes, deleteMachine},
    {"save_machine", writes, saveMachine},
    {"edit_machine", writes, editMachine},
    {"all_workshop", reads, allWorkshop},
    {"search_workshop", reads, searchWorkshop},
    {"sort_workshop", reads, sortWorkshop},
    {"delete_workshop", writes, deleteWorkshop},
    {"save_workshop", writes, saveWorkshop},
    {"edit_workshop", writes, editWorkshop},
    {"all_repairman", reads, allRepairman},
    {"search_repairman", reads, searchRepairman},
    {"sort_repairman", reads, sortRepairman},
    {"delete_repairman", writes, deleteRepairman},
    {"save_repairman", writes, saveRepairman},
    {"edit_repairman", writes, editRepairman},
    {"reliability", reads, reliabilityFigures, true},
}};

} // namespace

// A linear search by exact name. An unknown name gives nullptr, which callers must check before
// use.
const CommandDefinition* findCommand(std::string_view name) {
    const auto found =
        std::find_if(commands.begin(), commands.end(), [name](const CommandDefinition& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

} // namespace journal::protocol
