/*
 * Runs the journal and directory commands through `server.send` and checks the JSON the server
 * answers with: lists, record views, edits, deletes, sorts, searches and the pick lists. The
 * fixtures build their records as member initializers through the harness of `ServerTest`, and
 * each test compares answers mostly by the `Id` column, read out with `column`. `JournalSort`
 * reuses the journal fixture's workshop, machine and repairmen. `JOURNAL_ON_EVERY_DATABASE`
 * instantiates the parameterized suites. `ServerFormatsTest` is instantiated on SQLite and
 * PostgreSQL with other date and time forms.
 */
#include "ServerHarness.h"
#include "text/RussianOrder.h"

#include <functional>
#include <gmock/gmock.h>
#include <numeric>
#include <set>

namespace journal::testing {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Takes `member` of each record as a string. `at` throws when the member is missing, and
// `get<std::string>` throws when it holds a number, so an answer with numeric Ids fails here
// rather than comparing unequal.
std::vector<std::string> column(const json& list, const char* member) {
    std::vector<std::string> values;
    for (const json& record : list)
        values.push_back(record.at(member).get<std::string>());
    return values;
}

// `path` carries the direction; the tests pass "asc" or "desc".
json sortCommand(const char* command, const char* field, const char* path) {
    return {{"command", command}, {"field", field}, {"path", path}};
}

// Members are initialized in declaration order after the base, so `server` already exists, and
// `workshop` is made before the machine that needs its id.
class JournalCommands : public ServerTest {
protected:
    std::string workshop = server.addWorkshop("Механический цех");
    std::string machine = server.addMachine(workshop, "Станок 16К20", "ТС-2");
    std::string ivanov = server.addRepairman("Иванов", "Пётр");
    std::string petrov = server.addRepairman("Петров", "Олег");
};

// The description and clock times expected here are not passed by this test, so they follow from
// what `addService` sends by default. Each repairman is shown as a surname with initials, and
// several are joined by ", ".
TEST_P(JournalCommands, ListShowsDisplayTextsOfEveryRecord) {
    server.addService(machine, {ivanov, petrov}, "10.03.2024", "11.03.2024");
    server.addService(machine, {petrov}, "12.03.2024");

    const json answer = server.send({{"command", "all_service"}});

    ASSERT_TRUE(answer.contains("success")) << answer.dump();
    const json& list = answer.at("data");
    ASSERT_EQ(list.size(), 2u);
    // The expected `Id` is copied from the answer itself, so only its value goes unchecked; its
    // type is checked below.
    EXPECT_EQ(list[0], (json{{"Id", list[0].at("Id")},
                             {"MachineTitle", "Станок 16К20"},
                             {"WorkshopTitle", "Механический цех"},
                             {"Description", "Замена подшипника"},
                             {"Repairman", "Иванов П. С., Петров О. С."},
                             {"TimeStart", "10.03.2024 08:30:00"},
                             {"TimeFinish", "11.03.2024 17:00:00"}}));
    // A record with no finish shows an empty string, not null.
    EXPECT_EQ(list[1].at("TimeFinish"), "");
    EXPECT_TRUE(list[0].at("Id").is_string());
}

// The record view lists repairmen in the order they were chosen (Петров first), while the pick
// list below is alphabetical (Иванов first). The machine is named exactly as in its pick list.
TEST_P(JournalCommands, UidAndViewUseTheNamesOfThePickLists) {
    const std::string open = server.addService(machine, {petrov, ivanov}, "12.03.2024");
    const json lists = server.send({{"command", "load_list_data"}}).at("list");

    const json uid = server.send({{"command", "uid_service"}, {"id_service", open}});
    const json view = server.send({{"command", "view_service"}, {"id_service", open}});

    // An open record has a null `DateFinish` but an empty `TimeFinish`.
    EXPECT_EQ(uid.at("uid"), (json{{"Uid", open},
                                   {"Machine", lists.at("machine")[0].at("Title")},
                                   {"Description", "Замена подшипника"},
                                   {"Repairman", {"Петров Олег Сергеевич", "Иванов Пётр Сергеевич"}},
                                   {"DateStart", "12.03.2024"},
                                   {"TimeStart", "08:30:00"},
                                   {"DateFinish", nullptr},
                                   {"TimeFinish", ""}}));
    // `view_service` answers the same fields as `uid_service`, without `Uid`.
    json expectedView = uid.at("uid");
    expectedView.erase("Uid");
    EXPECT_EQ(view.at("view"), expectedView);
    EXPECT_THAT(column(lists.at("repairman"), "Name"), ElementsAre("Иванов Пётр Сергеевич", "Петров Олег Сергеевич"));
}

TEST_P(JournalCommands, EditReplacesTheRecordAndItsRepairmen) {
    const std::string id = server.addService(machine, {ivanov}, "12.03.2024");
    json edit = ServerHarness::saveServiceCommand(machine, {petrov}, "13.03.2024", "14.03.2024");
    edit["command"] = "edit_service";
    edit["id_service"] = id;
    // Leading and trailing spaces are trimmed away, as the expected description shows.
    edit["description_service"] = " Первая строка Вторая строка ";

    ASSERT_TRUE(server.send(edit).contains("success"));

    const json uid = server.send({{"command", "uid_service"}, {"id_service", id}}).at("uid");
    EXPECT_EQ(uid.at("Description"), "Первая строка Вторая строка");
    // The new repairmen replace the old ones; Иванов is no longer linked.
    EXPECT_EQ(uid.at("Repairman"), json({"Петров Олег Сергеевич"}));
    EXPECT_EQ(uid.at("DateStart"), "13.03.2024");
    EXPECT_EQ(uid.at("DateFinish"), "14.03.2024");
    // No finish time was set by this edit, so 17:00:00 comes from `saveServiceCommand`'s defaults.
    EXPECT_EQ(uid.at("TimeFinish"), "17:00:00");
}

TEST_P(JournalCommands, DeleteAnswersWithTheRemainingJournal) {
    const std::string first = server.addService(machine, {ivanov}, "12.03.2024");
    const std::string second = server.addService(machine, {ivanov}, "13.03.2024");

    // The delete command names its record by `id`, where the other journal commands use
    // `id_service`.
    const json answer = server.send({{"command", "delete_service"}, {"id", first}});

    EXPECT_THAT(column(answer.at("data"), "Id"), ElementsAre(second));
}

TEST_P(JournalCommands, RepairmenChosenTwiceBelongToTheRecordOnce) {
    // Иванов is chosen twice, and the record links him only once.
    const std::string id = server.addService(machine, {ivanov, petrov, ivanov}, "12.03.2024");

    const json uid = server.send({{"command", "uid_service"}, {"id_service", id}}).at("uid");

    EXPECT_EQ(uid.at("Repairman").size(), 2u);
}

struct SortCase {
    const char* field;
    const char* path;
    // Indexes into `ids` below, so 0 is the first record made.
    std::vector<int> order; // positions of the records made by the test, in the expected order
};

// Records: 0 "Б-станок" started 10.12.2023, 1 "а-станок" started 02.01.2024 and finished, 2 "В-станок" started
// 05.01.2024 and finished earlier than 1.
class JournalSort : public JournalCommands {};

// Records differ in machine, description, start and finish, and share one workshop, so `W.title`
// sorts all three as a tie.
TEST_P(JournalSort, OrdersByEveryColumnOfTheMenu) {
    const std::string machineB = server.addMachine(workshop, "Б-станок", "1");
    const std::string machineA = server.addMachine(workshop, "а-станок", "2");
    const std::string machineV = server.addMachine(workshop, "В-станок", "3");
    json command = ServerHarness::saveServiceCommand(machineB, {ivanov}, "10.12.2023", std::nullopt);
    // Descriptions sort after trimming and ignoring case: "а", "Б", "в" gives the order {2, 1, 0}.
    command["description_service"] = " в";
    ASSERT_TRUE(server.send(command).contains("success"));
    command = ServerHarness::saveServiceCommand(machineA, {ivanov}, "02.01.2024", "20.01.2024");
    command["description_service"] = " Б";
    ASSERT_TRUE(server.send(command).contains("success"));
    command = ServerHarness::saveServiceCommand(machineV, {ivanov}, "05.01.2024", "06.01.2024");
    command["description_service"] = " а";
    ASSERT_TRUE(server.send(command).contains("success"));
    // `ids[position]` maps a position to its record only while `all_service` lists the records in
    // the order they were made, as the `S.id asc` case also expects.
    const std::vector<std::string> ids = column(server.send({{"command", "all_service"}}).at("data"), "Id");

    // Worked cases: `M.title asc` gives а-станок, Б-станок, В-станок, so the lower-case title
    // still comes first. `S.time_finish asc` puts 06.01 (record 2) before 20.01 (record 1), with
    // unfinished record 0 last; `desc` reverses this, putting it first.
    const std::vector<SortCase> cases = {
        {"S.id", "desc", {2, 1, 0}},         {"S.id", "asc", {0, 1, 2}},          {"M.title", "asc", {1, 0, 2}},
        {"M.title", "desc", {2, 0, 1}},      {"S.description", "asc", {2, 1, 0}}, {"S.time_start", "asc", {0, 1, 2}},
        {"S.time_start", "desc", {2, 1, 0}}, {"S.time_finish", "asc", {2, 1, 0}}, {"S.time_finish", "desc", {0, 1, 2}},
        {"W.title", "asc", {0, 1, 2}},
    };
    for (const SortCase& sortCase : cases) {
        std::vector<std::string> expected;
        for (const int position : sortCase.order)
            expected.push_back(ids[position]);
        const json answer = server.send(sortCommand("sort_service", sortCase.field, sortCase.path));
        EXPECT_THAT(column(answer.at("data"), "Id"), ElementsAreArray(expected))
            << sortCase.field << ' ' << sortCase.path;
    }
}

// Many records with equal and nearly equal keys: every order is the Russian order of the column's text (case aside)
// or that of the times, missing finishes last going up and first going down, ties by record number.
TEST_P(JournalSort, TiesAndNearTiesKeepTheOrderOfTheNumbers) {
    // Titles, workshops and descriptions differ only in case, in Ё against Е, or in numbers, so
    // the server's order must agree with `RussianOrder` on every near tie.
    const std::vector<std::string> workshops = {server.addWorkshop("Цех ё"), server.addWorkshop("цех Е"),
                                                server.addWorkshop("Цех №2")};
    const std::vector<std::string> titles = {"Станок", "станок", "Ёмкость", "емкость", "Пресс 10", "Пресс 9"};
    std::vector<std::string> machines;
    for (std::size_t i = 0; i < titles.size(); ++i)
        machines.push_back(server.addMachine(workshops[i % workshops.size()], titles[i], std::to_string(i)));
    const std::vector<std::string> descriptions = {"Ремонт", "ремонт", "РЕМОНТ", "Ёлка", "елка", "Замена"};
    const std::vector<std::string> starts = {"2024-03-01", "2024-03-02", "2024-03-01"};
    struct Made {
        std::string start;
        std::optional<std::string> finish;
    };
    std::vector<Made> made;
    // Turns ISO "2024-03-01" into "01.03.2024", the form the harness sends.
    const auto shown = [](const std::string& iso) {
        return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
    };
    // Record i starts on starts[i % 3]. It has no finish when i % 4 == 0, finishes on 2024-03-10
    // when i is odd, and on 2024-03-11 otherwise: i = 0 unfinished, 1 on the 10th, 2 on the 11th,
    // 4 unfinished again.
    for (std::size_t i = 0; i < 24; ++i) {
        const Made record{starts[i % starts.size()],
                          i % 4 == 0 ? std::nullopt : std::optional<std::string>(i % 2 ? "2024-03-10" : "2024-03-11")};
        json command =
            ServerHarness::saveServiceCommand(machines[i % machines.size()], {ivanov}, shown(record.start),
                                              record.finish ? std::optional(shown(*record.finish)) : std::nullopt);
        // Description (i * 5) % 6: i = 0 gives "Ремонт", 1 gives "Замена", 2 gives "елка".
        command["description_service"] = descriptions[(i * 5) % descriptions.size()];
        ASSERT_TRUE(server.send(command).contains("success"));
        made.push_back(record);
    }
    // `made[i]` must describe `all[i]`, since the comparators below mix both by one position. This
    // holds while `all_service` lists records in the order they were made.
    const json all = server.send({{"command", "all_service"}}).at("data");
    ASSERT_EQ(all.size(), made.size());

    // Builds one comparator per column; it captures `all` by reference and the member's literal by
    // value, so it stays valid after this call returns.
    const auto textOrder = [&](const char* member) {
        return [&all, member](std::size_t left, std::size_t right) {
            return RussianOrder::text().compare(all[left].at(member).get<std::string>(),
                                                all[right].at(member).get<std::string>()) < 0;
        };
    };
    // ISO dates compare as text in the same order as in time.
    const auto startOrder = [&](std::size_t left, std::size_t right) { return made[left].start < made[right].start; };
    // Missing finishes count as the latest.
    const auto finishOrder = [&](std::size_t left, std::size_t right) {
        // "9" sorts after any "2024-…" string because '9' follows '2'. A missing finish therefore
        // comes last going up.
        return made[left].finish.value_or("9") < made[right].finish.value_or("9");
    };
    const std::vector<std::pair<const char*, std::function<bool(std::size_t, std::size_t)>>> fields = {
        {"M.title", textOrder("MachineTitle")},
        {"W.title", textOrder("WorkshopTitle")},
        {"S.description", textOrder("Description")},
        {"S.time_start", startOrder},
        {"S.time_finish", finishOrder}};
    // For each column both directions are checked against an order the test computes itself.
    for (const auto& [field, before] : fields) {
        for (const bool descending : {false, true}) {
            std::vector<std::size_t> positions(all.size());
            std::iota(positions.begin(), positions.end(), 0);
            // Stable sort over positions keeps ties in list order. Descending swaps the arguments
            // instead of negating the result, so equal keys stay equivalent and keep ascending
            // record order in both directions.
            std::stable_sort(positions.begin(), positions.end(),
                             [&, &before = before](std::size_t left, std::size_t right) {
                                 return descending ? before(right, left) : before(left, right);
                             });
            std::vector<std::string> expected;
            for (const std::size_t position : positions)
                expected.push_back(all[position].at("Id"));
            const json answer = server.send(sortCommand("sort_service", field, descending ? "desc" : "asc"));
            EXPECT_THAT(column(answer.at("data"), "Id"), ElementsAreArray(expected))
                << field << (descending ? " desc" : " asc");
        }
    }
}

class DirectoryCommands : public ServerTest {};

// `all_machine` answers an object holding both the machine list and the workshop list to choose
// from.
TEST_P(DirectoryCommands, MachinesComeWithTheWorkshopsToChooseFrom) {
    const std::string workshop = server.addWorkshop("Сборочный цех");
    const std::string machine = server.addMachine(workshop, "Пресс П6330", "ПГ-3");

    const json data = server.send({{"command", "all_machine"}}).at("data");

    ASSERT_EQ(data.at("machine").size(), 1u);
    const json& record = data.at("machine")[0];
    EXPECT_EQ(record.at("Id"), machine);
    EXPECT_EQ(record.at("Title"), "Пресс П6330");
    // The description is not passed here, so "Станок" comes from `addMachine`'s default.
    EXPECT_EQ(record.at("Description"), "Станок");
    EXPECT_EQ(record.at("Inventory"), "ПГ-3");
    EXPECT_EQ(record.at("TitleWorkshop"), "Сборочный цех");
    // The creation time is only checked for its shape, since its value depends on when the test
    // runs.
    EXPECT_THAT(record.at("AtCreate").get<std::string>(),
                ::testing::MatchesRegex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_EQ(data.at("workshop"), (json{{{"Id", workshop}, {"Title", "Сборочный цех"}}}));
}

struct DirectorySort {
    const char* what;
    const char* command;
    const char* field;
    const char* path;
    // Repairman and workshop sorts answer a bare list, machine sorts an object with a `machine`
    // list.
    const char* list; // the member of `data` that holds the list; the list itself when null
    const char* member;
    std::vector<std::string> expected;
};

// The inventory case expects natural order ignoring case: ТС-2, тс-9, ТС-10, where plain text
// order would put ТС-10 before ТС-2. The dates must sort chronologically: as text, "31.12.1975"
// would come last.
const DirectorySort directorySorts[] = {
    {"inventory numbers naturally",
     "sort_machine",
     "m.Inventory",
     "asc",
     "machine",
     "Inventory",
     {"А-1", "ТС-2", "тс-9", "ТС-10"}},
    {"surnames alphabetically with Ё beside Е",
     "sort_repairman",
     "surname",
     "asc",
     nullptr,
     "Surname",
     {"Абрамов", "Егоров", "ежов", "Ёлкин", "Жуков"}},
    {"surnames going down",
     "sort_repairman",
     "surname",
     "desc",
     nullptr,
     "Surname",
     {"Жуков", "Ёлкин", "ежов", "Егоров", "Абрамов"}},
    {"construction dates chronologically",
     "sort_workshop",
     "at_construct",
     "asc",
     nullptr,
     "AtConstruct",
     {"31.12.1975", "15.06.1990", "01.01.2001"}},
};

TEST_P(DirectoryCommands, SortEachColumnInItsOwnOrder) {
    // Workshops are made out of date order, so the construction date sort has work to do.
    const std::string workshop = server.addWorkshop("Старый", "31.12.1975");
    server.addWorkshop("Новый", "01.01.2001");
    server.addWorkshop("Средний", "15.06.1990");
    for (const char* inventory : {"ТС-10", "тс-9", "ТС-2", "А-1"})
        server.addMachine(workshop, std::string("Станок ") + inventory, inventory);
    for (const char* surname : {"Жуков", "Ёлкин", "ежов", "Егоров", "Абрамов"})
        server.addRepairman(surname);

    for (const DirectorySort& sort : directorySorts) {
        SCOPED_TRACE(sort.what);
        const json data = server.send(sortCommand(sort.command, sort.field, sort.path)).at("data");
        EXPECT_THAT(column(sort.list ? data.at(sort.list) : data, sort.member), ElementsAreArray(sort.expected));
    }
}

TEST_P(DirectoryCommands, SearchIgnoresCaseInCyrillic) {
    const std::string workshop = server.addWorkshop("Котельная");
    server.addMachine(workshop, "Паровой КОТЁЛ ДКВР", "К-1");
    server.addMachine(workshop, "Насос ЦНСГ", "Н-2");
    server.addMachine(server.addWorkshop("Механический"), "Токарный станок", "Т-3");
    server.addRepairman("Смирнова", "Ольга", "Электромонтёр");
    server.addRepairman("Попов", "Дмитрий", "Сварщик");

    // "котёл" finds "КОТЁЛ" across case in Cyrillic.
    const json machines = server.send({{"command", "search_machine"}, {"search", "котёл"}});
    // "КОТЕЛЬ" matches no machine title, yet both boiler room machines come back, so the search
    // also covers the machine's workshop.
    const json byWorkshop = server.send({{"command", "search_machine"}, {"search", "КОТЕЛЬ"}});
    // "МОНТ" matches inside the profession "Электромонтёр".
    const json repairmen = server.send({{"command", "search_repairman"}, {"search", "МОНТ"}});
    const json workshops = server.send({{"command", "search_workshop"}, {"search", "тельн"}});

    EXPECT_THAT(column(machines.at("data").at("machine"), "Title"), ElementsAre("Паровой КОТЁЛ ДКВР"));
    EXPECT_EQ(byWorkshop.at("data").at("machine").size(), 2u);
    // The workshop list holds both workshops, so it is the pick list and is not narrowed by the
    // search.
    EXPECT_EQ(byWorkshop.at("data").at("workshop").size(), 2u);
    EXPECT_THAT(column(repairmen.at("data"), "Surname"), ElementsAre("Смирнова"));
    EXPECT_THAT(column(workshops.at("data"), "Title"), ElementsAre("Котельная"));
}

TEST_P(DirectoryCommands, EditChangesTheRecord) {
    const std::string workshop = server.addWorkshop("Цех 1", "01.01.1990");
    const std::string other = server.addWorkshop("Цех 2", "01.01.1991");
    const std::string machine = server.addMachine(workshop);
    const std::string repairman = server.addRepairman();

    // Each edit trims its texts, and an empty description or patronymic is accepted. Each answer
    // must be exactly {"success": true}.
    const json answers[] = {
        server.send({{"command", "edit_workshop"},
                     {"id_workshop", workshop},
                     {"name_workshop", " Цех 1А "},
                     {"description_workshop", " Новое описание"},
                     {"date_workshop", "02.02.1992"}}),
        server.send({{"command", "edit_machine"},
                     {"name_machine", "Станок 2"},
                     {"description_machine", ""},
                     {"inventory_machine", "И-7"},
                     {"id_workshop", other},
                     {"id_machine", machine}}),
        server.send({{"command", "edit_repairman"},
                     {"id_repairman", repairman},
                     {"surname_repairman", "Сидоров"},
                     {"name_repairman", "Иван"},
                     {"patronymic_repairman", ""},
                     {"profession_repairman", "Токарь"}}),
    };
    for (const json& answer : answers)
        EXPECT_EQ(answer, json({{"success", true}}));

    const json workshops = server.send({{"command", "all_workshop"}}).at("data");
    // Index 0 holds the first workshop made, which is the edited one.
    EXPECT_EQ(workshops[0].at("Title"), "Цех 1А");
    EXPECT_EQ(workshops[0].at("Description"), "Новое описание");
    EXPECT_EQ(workshops[0].at("AtConstruct"), "02.02.1992");
    const json machines = server.send({{"command", "all_machine"}}).at("data").at("machine");
    EXPECT_EQ(machines[0].at("TitleWorkshop"), "Цех 2");
    EXPECT_EQ(machines[0].at("Inventory"), "И-7");
    const json repairmen = server.send({{"command", "all_repairman"}}).at("data");
    EXPECT_EQ(repairmen[0].at("Surname"), "Сидоров");
    EXPECT_EQ(repairmen[0].at("Profession"), "Токарь");
}

TEST_P(DirectoryCommands, DeleteAnswersWithTheRemainingList) {
    const std::string kept = server.addWorkshop("Остаётся");
    const std::string gone = server.addWorkshop("Уходит");
    const std::string machine = server.addMachine(kept);
    // Only a machine that no service refers to is deleted.
    const std::string unusedMachine = server.addMachine(kept, "Лишний", "Л-1");
    const std::string repairman = server.addRepairman();

    const json workshops = server.send({{"command", "delete_workshop"}, {"id", gone}});
    const json machines = server.send({{"command", "delete_machine"}, {"id", unusedMachine}});
    const json repairmen = server.send({{"command", "delete_repairman"}, {"id", repairman}});

    EXPECT_THAT(column(workshops.at("data"), "Id"), ElementsAre(kept));
    EXPECT_THAT(column(machines.at("data").at("machine"), "Id"), ElementsAre(machine));
    // Deleting the only repairman answers an empty array, not null.
    EXPECT_EQ(repairmen.at("data"), json::array());
}

TEST_P(DirectoryCommands, SameNamesAreToldApartInThePickLists) {
    const std::string workshop = server.addWorkshop();
    const std::string first = server.addMachine(workshop, "Станок 16К20", "ТС-2");
    server.addMachine(workshop, "Станок 16К20", "ТС-10");
    const std::string fitter = server.addRepairman("Иванов", "Пётр", "Слесарь");
    // Two repairmen have the same name and profession, yet all three names in the pick list
    // differ, so more than the profession sets them apart.
    server.addRepairman("Иванов", "Пётр", "Электрик");
    server.addRepairman("Иванов", "Пётр", "Электрик");
    const std::string service = server.addService(first, {fitter}, "01.02.2024");

    const json lists = server.send({{"command", "load_list_data"}}).at("list");
    const json uid = server.send({{"command", "uid_service"}, {"id_service", service}}).at("uid");

    const auto names = column(lists.at("repairman"), "Name");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
    // Machines with equal titles get their inventory number added; the record view uses the same
    // text.
    EXPECT_THAT(column(lists.at("machine"), "Title"),
                ::testing::UnorderedElementsAre("Станок 16К20 (инв. № ТС-2)", "Станок 16К20 (инв. № ТС-10)"));
    EXPECT_EQ(uid.at("Machine"), "Станок 16К20 (инв. № ТС-2)");
    EXPECT_EQ(uid.at("Repairman"), json({"Иванов Пётр Сергеевич (Слесарь)"}));
}

JOURNAL_ON_EVERY_DATABASE(JournalCommands);
JOURNAL_ON_EVERY_DATABASE(JournalSort);
JOURNAL_ON_EVERY_DATABASE(DirectoryCommands);

// Another plant speaks other date and time forms; the server reads and writes them the same way.
class ServerFormatsTest : public ::testing::TestWithParam<Backend> {
protected:
    // Dates go year first and times are on a 12-hour clock with AM/PM.
    ServerHarness server{GetParam(), "yyyy-MM-dd", "hh:mm AP"};
};

TEST_P(ServerFormatsTest, DatesAndTimesTravelInTheConfiguredForms) {
    const std::string machine = server.addMachine(server.addWorkshop("Цех", "1990-02-01"));
    // A service with no repairmen is accepted.
    json command = ServerHarness::saveServiceCommand(machine, {}, "2024-03-10", "2024-03-10");
    command["start_time_service"] = "08:30 AM";
    command["finish_time_service"] = "12:05 PM";

    ASSERT_EQ(server.send(command), json({{"success", true}}));

    const json row = server.send({{"command", "all_service"}}).at("data")[0];
    // The journal list joins date and time with one space, in the configured forms.
    EXPECT_EQ(row.at("TimeStart"), "2024-03-10 08:30 AM");
    EXPECT_EQ(row.at("TimeFinish"), "2024-03-10 12:05 PM");
    const json uid = server.send({{"command", "uid_service"}, {"id_service", row.at("Id")}}).at("uid");
    EXPECT_EQ(uid.at("DateStart"), "2024-03-10");
    EXPECT_EQ(uid.at("TimeFinish"), "12:05 PM");
    EXPECT_EQ(server.send({{"command", "all_workshop"}}).at("data")[0].at("AtConstruct"), "1990-02-01");
}

// `backendName` gives each instantiation a readable suffix.
INSTANTIATE_TEST_SUITE_P(Databases, ServerFormatsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return backendName(info.param); });

} // namespace
} // namespace journal::testing
