/*
 * Tests readReliability, which turns a parsed reliability answer into a Reliability structure, and
 * reliabilityCommand, which builds the request for it. The first test reads the shared
 * kReliabilityAnswer and checks the period and the figures per machine, per workshop, per month
 * and in total, with undefined values read as empty optionals. The last test derives malformed
 * answers with replaced(), which swaps one fragment of the good answer. Each malformed answer must
 * be refused with an UnusableAnswer whose message names the offending key.
 */
#include "ReliabilityFigures.h"

#include "AnswerReading.h"
#include "AnswerValue.h"
#include "QStringPrinter.h"
#include "ReliabilityAnswer.h"
#include "WireFormat.h"

#include <gtest/gtest.h>

namespace {

using journal::parseAnswer;
using journal::readReliability;

TEST(ReliabilityFiguresTest, ReadsThePeriodEveryGroupingAndTheTotal) {
    const journal::Reliability read = readReliability(parseAnswer(kReliabilityAnswer));
    EXPECT_EQ(read.from, "01.11.2026");
    EXPECT_EQ(read.to, "31.12.2026");
    // 1464 hours is 61 days × 24, for November and December.
    EXPECT_DOUBLE_EQ(read.hours, 1464.0);

    ASSERT_EQ(read.machines.size(), 3U);
    const journal::MachineFigures& first = read.machines[0];
    EXPECT_EQ(first.id, "7");
    EXPECT_EQ(first.name, "Станок 16К20");
    EXPECT_EQ(first.inventory, "ТС-1");
    EXPECT_EQ(first.workshop, "Цех №1");
    EXPECT_EQ(first.figures.repairs, 3);
    EXPECT_EQ(first.figures.unfinished, 1);
    EXPECT_DOUBLE_EQ(first.figures.downtime, 100.0);
    // The optional is compared with the literal exactly, so the value must be taken as written in
    // the answer.
    EXPECT_EQ(first.figures.mttr, 33.33);
    EXPECT_EQ(first.figures.mtbf, 454.67);
    EXPECT_EQ(first.figures.availability, 93.17);
    const journal::Figures& idle = read.machines[2].figures;
    EXPECT_EQ(idle.downtime, 0);
    // Undefined MTTR and MTBF are read as empty optionals, not as zero.
    EXPECT_FALSE(idle.mttr);
    EXPECT_FALSE(idle.mtbf);
    EXPECT_EQ(idle.availability, 100);

    ASSERT_EQ(read.workshops.size(), 2U);
    EXPECT_EQ(read.workshops[0].units, 3);
    EXPECT_EQ(read.workshops[1].name, "Цех №2");
    EXPECT_FALSE(read.workshops[1].figures.availability);
    ASSERT_EQ(read.months.size(), 2U);
    EXPECT_EQ(read.months[1].month, "12.2026");
    EXPECT_DOUBLE_EQ(read.months[1].figures.downtime, 103.0);
    EXPECT_EQ(read.total.repairs, 5);
    EXPECT_EQ(read.total.mtbf, 855.9);
}

TEST(ReliabilityFiguresTest, CommandCarriesThePeriodInTheRegionalDateFormat) {
    // The dates go out as dd.MM.yyyy strings.
    EXPECT_EQ(journal::wireJson(journal::reliabilityCommand(QDate(2026, 12, 1), QDate(2026, 12, 31))),
              R"({"command":"reliability","from_date":"01.12.2026","to_date":"31.12.2026"})");
}

struct MalformedCase {
    const char* what;
    std::string answer;
    const char* named; // what the error names
};

std::string replaced(const std::string& from, const std::string& to) {
    std::string answer = kReliabilityAnswer;
    const std::size_t at = answer.find(from);
    // If the fragment is missing, this fails the case. Without the check, replace at npos would
    // throw std::out_of_range.
    EXPECT_NE(at, std::string::npos) << from;
    return answer.replace(at, from.size(), to);
}

TEST(ReliabilityFiguresTest, AMalformedAnswerIsRefusedNamingWhatIsWrong) {
    const MalformedCase cases[] = {
        {"no period", R"({"success":true})", "period"},
        {"period not an object", replaced(R"({"from":"01.11.2026","to":"31.12.2026","hours":1464.0})", "[]"), "period"},
        {"hours as text", replaced(R"("hours":1464.0)", R"("hours":"1464")"), "hours"},
        {"no machines", replaced(R"("machines":[)", R"("machinez":[)"), "machines"},
        {"machines not a list", replaced(R"("machines":[)", R"("machines":{"a":[)") + "}", "machines"},
        {"a machine not an object", replaced(R"("machines":[)", R"("machines":[1,)"), "machines"},
        {"an id as a number", replaced(R"("id":"7")", R"("id":7)"), "id"},
        {"no name", replaced(R"("name":"Станок 16К20",)", ""), "name"},
        {"repairs a fraction", replaced(R"("repairs":3,)", R"("repairs":2.5,)"), "repairs"},
        {"unfinished negative", replaced(R"("unfinished":1,)", R"("unfinished":-1,)"), "unfinished"},
        {"mttr as text", replaced(R"("mttr":33.33)", R"("mttr":"33,33")"), "mttr"},
        {"no mtbf", replaced(R"("mtbf":454.67,)", ""), "mtbf"},
        {"units missing", replaced(R"("units":3,)", ""), "units"},
        {"a month as a number", replaced(R"("month":"11.2026")", R"("month":112026)"), "month"},
        {"no total", replaced(R"("total":)", R"("totals":)"), "total"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            readReliability(parseAnswer(c.answer));
            // Reaching this line means that readReliability accepted the answer.
            ADD_FAILURE() << "read without complaint";
        } catch (const journal::UnusableAnswer& error) {
            // The message must contain the name of the key that is wrong.
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

} // namespace
