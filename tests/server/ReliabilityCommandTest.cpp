/*
 * Checks the reliability command on each database backend. For a period given as two dates it
 * answers the repair count, unfinished repairs, downtime hours, MTTR, MTBF and availability for
 * each machine, each workshop, each month and in total. It refuses periods that are not valid.
 * Every answer is compared whole.
 */
#include "ServerHarness.h"

#include <gmock/gmock.h>

namespace journal::testing {
namespace {

using nlohmann::json;

// Builds the six figures each level of the answer carries; mttr, mtbf and availability take json
// so a level without repairs can expect null.
json figures(int repairs, int unfinished, double downtime, json mttr, json mtbf, json availability) {
    return {{"repairs", repairs}, {"unfinished", unfinished},    {"downtime", downtime}, {"mttr", mttr},
            {"mtbf", mtbf},       {"availability", availability}};
}

// Adds the identifying members to a copy of the figures; update overwrites any key already there.
json with(json members, const json& more) {
    members.update(more);
    return members;
}

json reliability(const std::string& from, const std::string& to) {
    return {{"command", "reliability"}, {"from_date", from}, {"to_date", to}};
}

class ReliabilityCommand : public ServerTest {};

// March 2025, 744 hours: two crews on one repair of 8.5 h, a repair unfinished since the last day's 08:30, a
// workshop without machines.
TEST_P(ReliabilityCommand, AnswersThePeriodsFiguresByMachineWorkshopAndMonth) {
    const std::string workshop = server.addWorkshop("Механический цех");
    const std::string empty = server.addWorkshop("Пустой цех");
    const std::string lathe = server.addMachine(workshop, "Станок 16К20", "ТС-1");
    const std::string press = server.addMachine(workshop, "Пресс", "П-1");
    // The two lathe repairs on one day count as a single repair of 8.5 hours, as the lathe's
    // repair count of 1 shows.
    server.addService(lathe, {}, "10.03.2025", "10.03.2025");
    server.addService(lathe, {}, "10.03.2025", "10.03.2025");
    server.addService(press, {}, "31.03.2025");
    server.addService(press, {}, "20.02.2025", "20.02.2025"); // before the period

    const json answer = server.send(reliability("01.03.2025", "31.03.2025"));

    // Worked: two machines give 2 × 744 = 1488 hours; downtime 8.5 + 15.5 = 24; MTTR 24 / 2 = 12;
    // MTBF (1488 − 24) / 2 = 732; availability 1464 / 1488 = 98.387 %, rounded to 98.39.
    const json plant = figures(2, 1, 24, 12, 732, 98.39);
    EXPECT_EQ(answer,
              json({{"success", true},
                    {"period", {{"from", "01.03.2025"}, {"to", "31.03.2025"}, {"hours", 744}}},
                    {"machines",
                     {with(figures(1, 1, 15.5, 15.5, 728.5, 97.92),
                           {{"id", press}, {"name", "Пресс"}, {"inventory", "П-1"}, {"workshop", "Механический цех"}}),
                      with(figures(1, 0, 8.5, 8.5, 735.5, 98.86), {{"id", lathe},
                                                                   {"name", "Станок 16К20"},
                                                                   {"inventory", "ТС-1"},
                                                                   {"workshop", "Механический цех"}})}},
                    {"workshops",
                     {with(plant, {{"id", workshop}, {"name", "Механический цех"}, {"units", 2}}),
                      with(figures(0, 0, 0, nullptr, nullptr, nullptr),
                           {{"id", empty}, {"name", "Пустой цех"}, {"units", 0}})}},
                    {"months", {with(plant, {{"month", "03.2025"}})}},
                    {"total", plant}}))
        << answer.dump(1);
}

TEST_P(ReliabilityCommand, RefusesWhatIsNoPeriod) {
    const struct {
        json command;
        const char* refusal;
    } cases[] = {
        {reliability("01.01.2999", "31.01.2999"),
         "Период начинается в будущем (01.01.2999): надёжность считается за прошедшее время."},
        {reliability("31.03.2025", "01.03.2025"), "Конец периода (01.03.2025) раньше его начала (31.03.2025)."},
        {reliability("31.02.2025", "01.03.2025"),
         "Дата «31.02.2025» в поле «from_date» не соответствует формату 31.12.2024."},
        {{{"command", "reliability"}, {"from_date", "01.03.2025"}}, "В запросе нет поля «to_date»."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command.dump());
        EXPECT_EQ(server.send(test.command), json({{"error", test.refusal}}));
    }
}

JOURNAL_ON_EVERY_DATABASE(ReliabilityCommand);

} // namespace
} // namespace journal::testing
