// The history of changes and undo, through the real protocol over HTTPS, on each database.
#include "history/HistoryLog.h"
#include "history/HistoryReport.h"
#include "history/Undo.h"
#include "storage/JournalStore.h"
#include "storage/Transaction.h"
#include "support/ServerHarness.h"

#include <functional>
#include <gmock/gmock.h>
#include <sstream>

namespace journal::testing {
namespace {

using history::HistoryEntry;
using nlohmann::json;
using ::testing::HasSubstr;

// A plant of one workshop, one machine and two repairmen.
struct Plant {
    std::string workshop, machine, ivanov, petrov;
};

class History : public ServerTest {
protected:
    std::vector<HistoryEntry> entries(const history::HistoryFilter& filter = {}) const {
        std::vector<HistoryEntry> found;
        storage::Transaction transaction(server.database(), false);
        history::visitHistory(transaction.sql(), filter, [&](const HistoryEntry& entry) { found.push_back(entry); });
        return found;
    }

    std::vector<HistoryEntry> entriesOf(const std::string& kind, const std::string& id) const {
        return entries({std::nullopt, std::nullopt, kind, std::stoll(id)});
    }

    long long latest() const {
        const auto all = entries();
        return all.empty() ? 0 : all.back().number;
    }

    // Undoes in a transaction of its own, as `journal-server undo` does; the refusal's message, or empty.
    std::string undo(long long number) const {
        storage::Transaction transaction(server.database(), true);
        try {
            history::undoChange(transaction.sql(), number);
        } catch (const history::UndoRefused& refusal) {
            return refusal.what();
        }
        transaction.commit();
        return {};
    }

    // Every list a client can ask for, as it answers now.
    json lists() const {
        json all;
        for (const char* command : {"all_service", "all_machine", "all_workshop", "all_repairman"})
            all[command] = server.send({{"command", command}});
        return all;
    }

    void expectSuccess(const json& command) const {
        const json answer = server.send(command);
        ASSERT_TRUE(answer.value("success", false)) << command.dump() << " → " << answer.dump();
    }

    void addPlant() {
        plant.workshop = server.addWorkshop();
        plant.machine = server.addMachine(plant.workshop);
        plant.ivanov = server.addRepairman("Иванов", "Пётр");
        plant.petrov = server.addRepairman("Петров", "Олег");
    }

    Plant plant;
};

json parsed(const std::optional<std::string>& content) {
    return content ? json::parse(*content) : json();
}

// One kind's commands: how to add a record, edit it, and which content members the edit changes.
struct KindCase {
    const char* kind;
    std::function<std::string(const ServerHarness&, const Plant&)> add;
    std::function<json(const Plant&, const std::string& id)> edit;
    std::function<void(const json& before, const json& after)> checkEdit;
};

json editService(const Plant& plant, const std::string& id) {
    json edit =
        ServerHarness::saveServiceCommand(plant.machine, {plant.petrov, plant.ivanov}, "13.03.2024", "14.03.2024");
    edit["command"] = "edit_service";
    edit["id_service"] = id;
    edit["description_service"] = "Замена вала";
    return edit;
}

const KindCase kindCases[] = {
    {"service", [](const ServerHarness& s, const Plant& p) { return s.addService(p.machine, {p.ivanov}); }, editService,
     [](const json& before, const json& after) {
         EXPECT_EQ(before.at("description"), "Замена подшипника");
         EXPECT_EQ(after.at("description"), "Замена вала");
         EXPECT_EQ(after.at("start_at"), "2024-03-13 08:30:00");
         EXPECT_EQ(after.at("finish_at"), "2024-03-14 17:00:00");
         EXPECT_EQ(before.at("crew"),
                   json::parse(R"([{"id":)" + std::to_string(before.at("crew")[0].at("id").get<int>()) +
                               R"(,"name":"Иванов Пётр Сергеевич"}])"));
         ASSERT_EQ(after.at("crew").size(), 2u);
         EXPECT_EQ(after.at("crew")[0].at("name"), "Петров Олег Сергеевич");
         EXPECT_EQ(after.at("crew")[1].at("name"), "Иванов Пётр Сергеевич");
         EXPECT_EQ(after.at("machine"), "Станок 16К20");
     }},
    {"machine", [](const ServerHarness& s, const Plant& p) { return s.addMachine(p.workshop, "Пресс", "П-1"); },
     [](const Plant& p, const std::string& id) {
         return json{{"command", "edit_machine"},  {"id_machine", id},
                     {"name_machine", "Пресс 2"},  {"description_machine", "Гидравлический"},
                     {"inventory_machine", "П-2"}, {"id_workshop", p.workshop}};
     },
     [](const json& before, const json& after) {
         EXPECT_EQ(before.at("title"), "Пресс");
         EXPECT_EQ(after.at("title"), "Пресс 2");
         EXPECT_EQ(after.at("inventory"), "П-2");
         EXPECT_EQ(after.at("workshop"), "Цех №1");
     }},
    {"workshop", [](const ServerHarness& s, const Plant&) { return s.addWorkshop("Кузнечный цех", "03.04.1985"); },
     [](const Plant&, const std::string& id) {
         return json{{"command", "edit_workshop"},
                     {"id_workshop", id},
                     {"name_workshop", "Литейный цех"},
                     {"description_workshop", ""},
                     {"date_workshop", "04.05.1986"}};
     },
     [](const json& before, const json& after) {
         EXPECT_EQ(before.at("title"), "Кузнечный цех");
         EXPECT_EQ(before.at("at_construct"), "1985-04-03");
         EXPECT_EQ(after.at("title"), "Литейный цех");
         EXPECT_EQ(after.at("at_construct"), "1986-05-04");
     }},
    {"repairman", [](const ServerHarness& s, const Plant&) { return s.addRepairman("Сидоров", "Иван", "Токарь"); },
     [](const Plant&, const std::string& id) {
         return json{{"command", "edit_repairman"},      {"id_repairman", id},
                     {"surname_repairman", "Сидоренко"}, {"name_repairman", "Иван"},
                     {"patronymic_repairman", ""},       {"profession_repairman", "Фрезеровщик"}};
     },
     [](const json& before, const json& after) {
         EXPECT_EQ(before.at("surname"), "Сидоров");
         EXPECT_EQ(after.at("surname"), "Сидоренко");
         EXPECT_EQ(after.at("patronymic"), "");
         EXPECT_EQ(after.at("profession"), "Фрезеровщик");
     }},
};

json deleteCommand(const std::string& kind, const std::string& id) {
    return {{"command", "delete_" + kind}, {"id", id}};
}

TEST_P(History, EachKindsAdditionEditAndDeletionAreRecordedWithTheClientsAddressAndExactContent) {
    addPlant();
    for (const KindCase& kind : kindCases) {
        SCOPED_TRACE(kind.kind);
        const std::string id = kind.add(server, plant);
        expectSuccess(kind.edit(plant, id));
        expectSuccess(deleteCommand(kind.kind, id));

        const auto changes = entriesOf(kind.kind, id);
        ASSERT_EQ(changes.size(), 3u);
        const std::string kindName(kind.kind);
        EXPECT_EQ(changes[0].command, "save_" + kindName);
        EXPECT_EQ(changes[1].command, "edit_" + kindName);
        EXPECT_EQ(changes[2].command, "delete_" + kindName);
        for (const HistoryEntry& change : changes) {
            EXPECT_EQ(change.address, "127.0.0.1");
            EXPECT_FALSE(change.undoes);
        }
        EXPECT_FALSE(changes[0].before);
        EXPECT_EQ(parsed(changes[0].after).at("id"), std::stoll(id));
        EXPECT_EQ(changes[1].before, changes[0].after);
        EXPECT_EQ(changes[2].before, changes[1].after);
        EXPECT_FALSE(changes[2].after);
        kind.checkEdit(parsed(changes[1].before), parsed(changes[1].after));
    }
}

TEST_P(History, UndoOfEachChangeBringsBackEveryListAsItWasAndAnUndoIsUndoneToo) {
    addPlant();
    for (const KindCase& kind : kindCases) {
        SCOPED_TRACE(kind.kind);
        const json empty = lists();
        const std::string id = kind.add(server, plant);
        const json added = lists();
        expectSuccess(kind.edit(plant, id));
        const json edited = lists();
        expectSuccess(deleteCommand(kind.kind, id));
        const auto changes = entriesOf(kind.kind, id);
        ASSERT_EQ(changes.size(), 3u);

        EXPECT_EQ(undo(changes[2].number), "");
        EXPECT_EQ(lists(), edited) << "the deleted record is back under its id, with its crew";
        EXPECT_EQ(undo(changes[1].number), "");
        EXPECT_EQ(lists(), added) << "the edit is taken back";
        EXPECT_EQ(undo(changes[0].number), "");
        EXPECT_EQ(lists(), empty) << "the addition is taken back";

        const long long undoneAddition = latest();
        EXPECT_EQ(entries().back().undoes, changes[0].number);
        EXPECT_EQ(undo(undoneAddition), "");
        EXPECT_EQ(lists(), added) << "undoing the undo adds the record again";
        EXPECT_EQ(entriesOf(kind.kind, id).back().command, "undo");
    }
}

TEST_P(History, UndoIsRefusedWithTheReasonAndTheChangeInTheWayAndChangesNothing) {
    addPlant();
    const std::string service = server.addService(plant.machine, {plant.ivanov});
    expectSuccess(editService(plant, service));
    const auto serviceChanges = entriesOf("service", service);
    const std::string usedMachine = server.addMachine(plant.workshop, "Пресс", "П-1");
    const std::string naming = server.addService(usedMachine, {plant.petrov});
    const long long usedMachineAdded = entriesOf("machine", usedMachine).front().number;
    const std::string goneMachine = server.addMachine(plant.workshop, "Пила", "П-2");
    const std::string record = server.addService(goneMachine, {plant.petrov});
    expectSuccess(deleteCommand("service", record));
    expectSuccess(deleteCommand("machine", goneMachine));
    const long long recordAdded = entriesOf("service", record).front().number;
    const long long recordDeleted = entriesOf("service", record).back().number;
    const long long machineDeleted = entriesOf("machine", goneMachine).back().number;
    const std::string lonely = server.addRepairman("Сидоров", "Иван");
    const std::string crewed = server.addService(plant.machine, {lonely});
    expectSuccess(deleteCommand("service", crewed));
    expectSuccess(deleteCommand("repairman", lonely));
    const long long crewedDeleted = entriesOf("service", crewed).back().number;
    const long long lonelyDeleted = entriesOf("repairman", lonely).back().number;
    const std::string newWorkshop = server.addWorkshop("Цех №2");
    const std::string saw = server.addMachine(newWorkshop, "Пила", "П-3");
    const long long workshopAdded = entriesOf("workshop", newWorkshop).front().number;
    const long long sawAdded = entriesOf("machine", saw).front().number;

    struct Refusal {
        const char* what;
        long long change;
        std::vector<std::string> saying;
    };
    const Refusal refusals[] = {
        {"an edited record edited again",
         serviceChanges[0].number,
         {"изменена ещё раз изменением №" + std::to_string(serviceChanges[1].number),
          "сначала отмените изменение №" + std::to_string(serviceChanges[1].number)}},
        {"an added record deleted since",
         recordAdded,
         {"изменена ещё раз изменением №" + std::to_string(recordDeleted)}},
        {"an added machine named by a record since",
         usedMachineAdded,
         {"оборудование №" + usedMachine + " указано в записи журнала №" + naming,
          "изменением №" + std::to_string(entriesOf("service", naming).back().number)}},
        {"an added workshop with a machine in it since",
         workshopAdded,
         {"в цехе №" + newWorkshop + " числится оборудование №" + saw, "изменением №" + std::to_string(sawAdded)}},
        {"a deleted record whose machine is deleted since",
         recordDeleted,
         {"после него удалено оборудование №" + goneMachine + " изменением №" + std::to_string(machineDeleted)}},
        {"a deleted record whose repairman is deleted since",
         crewedDeleted,
         {"после него удалён работник №" + lonely + " изменением №" + std::to_string(lonelyDeleted)}},
        {"a change that is not in the history", 100000, {"Изменения №100000 в истории нет"}},
    };
    const json before = lists();
    const long long last = latest();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const std::string message = undo(refusal.change);
        for (const std::string& part : refusal.saying)
            EXPECT_THAT(message, HasSubstr(part));
    }
    EXPECT_EQ(lists(), before);
    EXPECT_EQ(latest(), last);

    // Undone, a change cannot be undone again: its undo is undone instead.
    ASSERT_EQ(undo(serviceChanges[1].number), "");
    EXPECT_THAT(undo(serviceChanges[1].number), HasSubstr("уже отменено изменением №" + std::to_string(latest())));
}

TEST_P(History, RefusedAndRolledBackChangesLeaveNoHistory) {
    addPlant();
    server.addService(plant.machine, {plant.ivanov});
    const long long last = latest();
    const json refused[] = {
        ServerHarness::saveServiceCommand("999", {plant.ivanov}, "10.03.2024", std::nullopt),
        deleteCommand("machine", plant.machine), // a record names it
        deleteCommand("workshop", plant.workshop),
        deleteCommand("service", "999"),
        {{"command", "edit_workshop"},
         {"id_workshop", "999"},
         {"name_workshop", "Цех"},
         {"description_workshop", ""},
         {"date_workshop", "01.01.2000"}},
    };
    for (const json& command : refused)
        EXPECT_TRUE(server.send(command).contains("error")) << command.dump();
    {
        // A change the transaction does not commit goes with its history.
        storage::Transaction transaction(server.database(), true);
        storage::JournalStore store(transaction.sql(), storage::ChangeOrigin{"10.0.0.1", "save_workshop", {}});
        store.addWorkshop({"Цех", "", {2000, 1, 1}});
    }
    EXPECT_EQ(latest(), last);
}

TEST_P(History, ListedAsTextAndCsvInTheServersLocalTimeWithEachChangedField) {
    addPlant();
    expectSuccess({{"command", "edit_machine"},
                   {"id_machine", plant.machine},
                   {"name_machine", "Станок 1К62"},
                   {"description_machine", " Станок"},
                   {"inventory_machine", "ТС-1"},
                   {"id_workshop", plant.workshop}});
    expectSuccess(deleteCommand("repairman", plant.petrov));
    storage::Transaction transaction(server.database(), false);
    const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
    std::ostringstream text;
    history::HistoryReport({transaction.sql(), {std::nullopt, std::nullopt, "machine", std::nullopt}, formats})
        .writeText(text);
    const auto edit = entriesOf("machine", plant.machine).back();
    const DateTime local = utcToLocal(edit.at);
    EXPECT_THAT(text.str(), HasSubstr("№" + std::to_string(edit.number) + "  " + formats.formatDate(local.date) + " " +
                                      formats.formatTime(local.time) + "  127.0.0.1  изменено оборудование №" +
                                      plant.machine + ": название: «Станок 16К20» → «Станок 1К62»"));
    std::ostringstream csv;
    history::HistoryReport(transaction.sql(), {}, formats).writeCsv(csv);
    const std::string rows = csv.str();
    const std::string deletion = rows.substr(rows.rfind("\r\n", rows.size() - 3) + 2);
    EXPECT_THAT(deletion, ::testing::StartsWith("\"" + std::to_string(latest()) + "\";\""));
    EXPECT_THAT(deletion, HasSubstr("\";\"удалён работник №" + plant.petrov + "\";\"repairman\";\"" + plant.petrov +
                                    "\";\"фамилия: «Петров»"));
}

JOURNAL_ON_EVERY_DATABASE(History);

} // namespace
} // namespace journal::testing
