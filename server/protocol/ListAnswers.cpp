/*
 * Turns rows read from the store into the JSON answers of the lists: the journal, the machine
 * directory, workshops, repairmen, pick lists and one service's details. Ids are sent as decimal
 * strings and stamps are converted from UTC to local time and formatted. The journal and machine
 * directory are streamed through a JsonWriter, while the shorter lists are built as nlohmann
 * documents. Pick lists and service details use the same labels from Labels.cpp, so an editor can
 * match a service's machine and repairmen against the lists it was offered.
 */
#include "protocol/ListAnswers.h"

#include "protocol/Labels.h"

namespace journal::protocol {
namespace {

using nlohmann::json;
using namespace storage;

std::string idText(RecordId id) {
    return std::to_string(id);
}

// Callers build `labels` from the same records, so at() finds each id.
json pickList(const std::unordered_map<RecordId, std::string>& labels, const auto& records, const char* labelMember) {
    json list = json::array();
    for (const auto& record : records)
        list.push_back({{"Id", idText(record.id)}, {labelMember, labels.at(record.id)}});
    return list;
}

} // namespace

std::string ListAnswers::stamp(const DateTime& utc) const {
    return formats_.formatDateTime(utcToLocal(utc));
}

void ListAnswers::journal(JsonWriter& out, SortOrder<ServiceColumn> order) const {
    out.beginArray();
    // Either path writes only the records; the array's brackets come from here.
    if (keptJournal_)
        keptJournal_->write(store_, out, order);
    else
        kept::writeJournal(store_, formats_, out, order);
    out.endArray();
}

void ListAnswers::machineDirectory(JsonWriter& out, SortOrder<MachineColumn> order,
                                   const std::optional<std::string>& search) const {
    out.beginObject();
    out.key("machine");
    out.beginArray();
    store_.visitMachines(order, search, [&](const MachineRow& machine) {
        // Members are given sorted by name, and "machine" comes before "workshop", so the answer
        // reads like a dumped document.
        out.object({{"AtCreate", stamp(machine.created)},
                    {"AtUpdate", stamp(machine.updated)},
                    {"Description", machine.description},
                    {"Id", idText(machine.id)},
                    {"Inventory", machine.inventory},
                    {"Title", machine.title},
                    {"TitleWorkshop", machine.workshopTitle}});
    });
    out.endArray();
    // The workshop list ignores the search and is always the whole list sorted by title.
    const auto workshops = store_.workshops({WorkshopColumn::Title});
    out.key("workshop");
    out.document(pickList(workshopLabels(workshops), workshops, "Title"));
    out.endObject();
}

json ListAnswers::workshops(SortOrder<WorkshopColumn> order, const std::optional<std::string>& search) const {
    json list = json::array();
    for (const Workshop& workshop : store_.workshops(order, search)) {
        // An nlohmann object sorts its members by name itself, so the order written here does not
        // matter.
        list.push_back({
            {"Id", idText(workshop.id)},
            {"Title", workshop.title},
            {"Description", workshop.description},
            {"AtConstruct", formats_.formatDate(workshop.constructed)},
            {"AtCreate", stamp(workshop.created)},
            {"AtUpdate", stamp(workshop.updated)},
        });
    }
    return list;
}

json ListAnswers::repairmen(SortOrder<RepairmanColumn> order, const std::optional<std::string>& search) const {
    json list = json::array();
    for (const Repairman& repairman : store_.repairmen(order, search)) {
        list.push_back({
            {"Id", idText(repairman.id)},
            {"Surname", repairman.surname},
            {"Name", repairman.name},
            {"Patronymic", repairman.patronymic},
            {"Profession", repairman.profession},
            {"AtCreate", stamp(repairman.created)},
            {"AtUpdate", stamp(repairman.updated)},
        });
    }
    return list;
}

json ListAnswers::pickLists() const {
    const auto repairmen = store_.repairmen({RepairmanColumn::Surname});
    const auto machines = store_.machines({MachineColumn::Title});
    // Repairmen's labels go out under "Name", machines' under "Title".
    return {{"repairman", pickList(repairmanLabels(repairmen), repairmen, "Name")},
            {"machine", pickList(machineLabels(machines), machines, "Title")}};
}

std::optional<json> ListAnswers::serviceDetails(RecordId id, bool withUid) const {
    const auto service = store_.service(id);
    if (!service)
        return std::nullopt;
    // The same labels as in the pick lists, so the editor finds its machine and repairmen again.
    const auto machineNames = machineLabels(store_.machines({}));
    const auto repairmanNames = repairmanLabels(store_.repairmen({}));
    json crew = json::array();
    for (const RecordId repairmanId : service->repairmanIds)
        crew.push_back(repairmanNames.at(repairmanId));
    json details;
    if (withUid)
        details["Uid"] = idText(service->id);
    details["Machine"] = machineNames.at(service->machineId);
    details["Description"] = service->description;
    details["Repairman"] = std::move(crew);
    details["DateStart"] = formats_.formatDate(service->start.date);
    details["TimeStart"] = formats_.formatTime(service->start.time);
    // A missing finish gives a null date but an empty time string; both ternary branches are
    // wrapped in json to share one type.
    details["DateFinish"] = service->finish ? json(formats_.formatDate(service->finish->date)) : json(nullptr);
    details["TimeFinish"] = service->finish ? formats_.formatTime(service->finish->time) : std::string();
    return details;
}

} // namespace journal::protocol
