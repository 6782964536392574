/*
 * Seeds an empty journal with a fixed demo plant: four workshops, twelve machines, eight repairmen
 * and about a year of repairs ending at the present moment. fillDemoPlant runs the emptiness check
 * and the fill in one transaction, so both see the same state. fill adds the workshops first, then
 * the machines pointing at the new workshop ids, then the repairmen, then the repairs that name
 * machine and repairman ids. The repairs come from a generator with a fixed seed, so only their
 * position relative to now changes between runs.
 */
#include "storage/DemoPlant.h"

#include "storage/JournalStore.h"
#include "storage/Transaction.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace journal::storage {
namespace {

struct DemoWorkshop {
    const char* title;
    const char* description;
    Date constructed;
};

struct DemoMachine {
    const char* title;
    const char* description;
    const char* inventory;
    // This is an index into workshops, not a record id; fill maps it to the id the store assigns.
    int workshop;
};

constexpr std::array<DemoWorkshop, 4> workshops = {{
    {"Механический цех №1", "Токарная и фрезерная обработка валов и корпусных деталей", {1968, 5, 14}},
    {"Сборочный цех", "Сборка редукторов и испытательный стенд", {1975, 9, 1}},
    {"Инструментальный цех", "Изготовление и заточка режущего инструмента, оснастка", {1981, 3, 20}},
    {"Котельная", "Паровые котлы и насосная станция предприятия", {1964, 11, 7}},
}};

constexpr std::array<DemoMachine, 12> machines = {{
    {"Токарно-винторезный станок 16К20", "Обработка валов до 2 м", "ТС-2", 0},
    {"Токарно-винторезный станок 16К20", "Второй станок участка валов", "ТС-10", 0},
    {"Вертикально-фрезерный станок 6Р12", "Фрезеровка плоскостей и пазов", "ФС-1", 0},
    {"Радиально-сверлильный станок 2М55", "Сверление корпусов", "СС-4", 0},
    {"Кран-балка 5 т", "Подача заготовок на участок", "КБ-1", 1},
    {"Пресс гидравлический П6330", "Запрессовка подшипников", "ПГ-3", 1},
    {"Стенд обкатки редукторов", "Испытание под нагрузкой", "СТ-7", 1},
    {"Заточный станок 3Б642", "Заточка фрез и свёрл", "ЗС-5", 2},
    {"Координатно-расточной станок 2Е450", "Расточка точных отверстий", "КР-1", 2},
    {"Электроэрозионный станок АРТА-120", "Вырезка матриц и пуансонов", "ЭЭ-12", 2},
    {"Паровой котёл ДКВР-10", "Основной котёл", "К-1", 3},
    {"Насос питательный ЦНСГ-60", "Подача воды в котлы", "Н-2", 3},
}};

constexpr std::array<std::array<const char*, 4>, 8> repairmen = {{
    {"Иванов", "Пётр", "Сергеевич", "Слесарь-ремонтник 5 разряда"},
    {"Смирнова", "Ольга", "Викторовна", "Электромонтёр"},
    {"Кузнецов", "Алексей", "Иванович", "Наладчик станков с ЧПУ"},
    {"Ёлкин", "Григорий", "Павлович", "Слесарь-ремонтник 4 разряда"},
    {"Попов", "Дмитрий", "Андреевич", "Электрогазосварщик"},
    {"Васильев", "Николай", "Егорович", "Мастер участка ремонта"},
    {"Иванов", "Пётр", "Сергеевич", "Электромонтёр"},
    {"Фёдорова", "Анна", "Николаевна", "Слесарь КИПиА"},
}};

constexpr std::array<const char*, 10> descriptions = {
    "Замена подшипников шпинделя, регулировка зазоров",
    "Ремонт электропривода подачи, замена контактора",
    "Замена ремней главного привода",
    "Плановый осмотр, замена масла в коробке скоростей",
    "Устранение течи гидросистемы, замена уплотнений",
    "Ремонт концевых выключателей",
    "Восстановление направляющих, шабрение",
    "Замена насоса СОЖ",
    "Наладка после аварийной остановки, проверка защит",
    "Сварка трещины кронштейна, покраска",
};

// How often each machine (in the order above) stopped in the year, and how long a repair of it takes: a few often,
// some never, the boiler seldom but for days.
struct Wear {
    int stopsAYear;
    int shortestHours;
    int longestHours;
};

// Entries match the machines array by index. Two machines have zero stops and so get no finished
// repairs. The counts add up to 222 finished repairs a year, plus the 3 open ones listed below.
constexpr std::array<Wear, machines.size()> wear = {{
    {34, 1, 10},
    {14, 1, 8},
    {22, 2, 12},
    {6, 1, 6},
    {28, 1, 5},
    {52, 2, 16},
    {12, 4, 24},
    {0, 0, 0},
    {0, 0, 0},
    {9, 6, 30},
    {4, 24, 72},
    {41, 1, 9},
}};

// The machines whose latest repair is still going on, and how many hours ago it began.
constexpr std::array<std::pair<int, int>, 3> stillRepaired = {{{5, 5}, {11, 27}, {4, 50}}};

DateTime localTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    // The seconds are dropped; the date and time are the server's local wall time at that moment.
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, {local.tm_hour, local.tm_min, 0}};
}

bool isEmpty(JournalStore& store) {
    // The database counts as empty only when it has no workshop, no machine and no repairman. The
    // lists are read with the default order and no search.
    return store.workshops({}).empty() && store.machines({}).empty() && store.repairmen({}).empty();
}

// A year of repairs up to now, the same plant at every start: the generator's sequence is fixed by the standard.
std::vector<ServiceInput> demoRepairs(const std::vector<RecordId>& machineIds, const std::vector<RecordId>& crew) {
    // With the fixed seed, the same draws come in the same order on every run.
    std::minstd_rand random(20261214);
    // The range includes both ends: least plus a remainder from 0 to most − least. For example,
    // between(0, 2) yields 0, 1 or 2, so a second repairman is tried one time in three.
    const auto between = [&random](long least, long most) {
        return least + static_cast<long>(random() % static_cast<unsigned long>(most - least + 1));
    };
    const auto pick = [&between](const auto& among) {
        return among[static_cast<std::size_t>(between(0, static_cast<long>(std::size(among)) - 1))];
    };
    const std::time_t now = std::time(nullptr);
    constexpr long day = 24 * 3600;
    std::vector<std::pair<std::time_t, ServiceInput>> repairs;
    // Each repair draws a description, a first repairman and a candidate second one. It is kept
    // with its start time so that the list can be put in time order later.
    const auto add = [&](std::size_t machine, std::time_t start, std::optional<std::time_t> finish) {
        ServiceInput service;
        service.machineId = machineIds[machine];
        service.description = pick(descriptions);
        service.repairmanIds = {pick(crew)};
        const RecordId second = pick(crew);
        // A second repairman joins only when the draw differs from the first, so a crew never
        // lists the same id twice.
        if (between(0, 2) == 0 && second != service.repairmanIds.front())
            service.repairmanIds.push_back(second);
        service.start = localTime(start);
        if (finish)
            service.finish = localTime(*finish);
        repairs.emplace_back(start, std::move(service));
    };
    for (std::size_t machine = 0; machine < machines.size(); ++machine) {
        for (int stop = 0; stop < wear[machine].stopsAYear; ++stop) {
            // Starts fall between 4 and 364 days ago. The longest repair lasts 72 hours, less than
            // 4 days, so every finished repair ends before now.
            const std::time_t start = now - between(4 * day, 364 * day);
            add(machine, start,
                start + between(wear[machine].shortestHours * 3600L, wear[machine].longestHours * 3600L));
        }
    }
    for (const auto& [machine, hoursAgo] : stillRepaired)
        add(static_cast<std::size_t>(machine), now - hoursAgo * 3600L, std::nullopt);
    // The repairs are stored in order of their start, not grouped by machine.
    std::sort(repairs.begin(), repairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ServiceInput> inOrder;
    for (auto& [start, service] : repairs)
        inOrder.push_back(std::move(service));
    return inOrder;
}

void fill(JournalStore& store) {
    std::vector<RecordId> workshopIds;
    for (const DemoWorkshop& workshop : workshops)
        workshopIds.push_back(store.addWorkshop({workshop.title, workshop.description, workshop.constructed}));
    std::vector<RecordId> machineIds;
    for (const DemoMachine& machine : machines)
        machineIds.push_back(
            store.addMachine({machine.title, machine.description, machine.inventory, workshopIds[machine.workshop]}));
    std::vector<RecordId> repairmanIds;
    for (const auto& [surname, name, patronymic, profession] : repairmen)
        repairmanIds.push_back(store.addRepairman({surname, name, patronymic, profession}));
    for (const ServiceInput& service : demoRepairs(machineIds, repairmanIds))
        store.addService(service);
}

} // namespace

bool fillDemoPlant(ConnectionPool& database) {
    auto connection = database.acquire();
    JournalStore store(*connection, ChangeOrigin{{}, "demo", std::nullopt});
    Transaction transaction(*connection, true);
    // The check and the fill commit together. If fill throws, the commit is never reached.
    const bool empty = isEmpty(store);
    if (empty)
        fill(store);
    transaction.commit();
    // Returns whether the plant was added. On a database that already holds records, the commit
    // ends a transaction that changed nothing.
    return empty;
}

} // namespace journal::storage
