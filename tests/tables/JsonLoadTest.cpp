/*
 * Tests loading JSON text and parsed answers into record tables. A table of parameterised cases
 * pins down how member names match fields, how each JSON kind becomes field text, how nested lists
 * flatten, how texts are cut to the field size, and which inputs fail with which message. Separate
 * tests cover the cursor after loading, loading an already parsed value, and reloading a table
 * that already holds rows.
 */
#include "JsonLoad.h"

#include "JsonDocument.h"
#include "QStringPrinter.h"
#include "TableRows.h"

#include <gtest/gtest.h>

namespace {

using journal::RecordTable;

// One case: the input text, the rows the table must hold afterwards, and the exact exception
// message expected, if any.
struct LoadCase {
    const char* name;
    std::string text;
    std::vector<Row> rows;
    std::string error = {}; // empty: the load succeeds
};

// Names the case in test names and failure messages.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class FillFromJson : public testing::TestWithParam<LoadCase> {};

// The rows are checked in both branches, so a failing case also pins down which rows stay once the
// error is thrown.
TEST_P(FillFromJson, AppendsTheRecordsOfTheText) {
    RecordTable table = journal::makeServiceTable();
    table.open();
    if (GetParam().error.empty()) {
        fillFromJson(table, GetParam().text);
    } else {
        try {
            fillFromJson(table, GetParam().text);
            // Reached only when fillFromJson returned normally for a case that expects an error.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), GetParam().error);
        }
    }
    EXPECT_EQ(rowsOf(table), GetParam().rows);
}

// Longer than the 1000 characters the cut case expects Description to keep.
const QString k1500 = QString(1500, u'ж');

// In the first case the all-lower-case member wins over the exact-case one even though it comes
// later. In the invalid-element case the two rows before the string stay and the fourth is never
// loaded. In the character-cut case, 19 digits and the emoji make 20 characters, so only the x is
// dropped. When 20 digits already fill the field, the emoji after them is dropped whole rather
// than split.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillFromJson,
    testing::Values(
        LoadCase{"LowerCaseNameBeforeExactName", R"([{"Id":"exact","id":"lower"}])", {{{"Id", "lower"}}}},
        LoadCase{"OnlyAllLowerOrExactNamesMatch",
                 R"([{"machineTitle":"a"},{"machinetitle":"b"},{"MachineTitle":"c"}])",
                 {{}, {{"MachineTitle", "b"}}, {{"MachineTitle", "c"}}}},
        LoadCase{"FirstRepeatedMemberCounts", R"([{"Id":"1","Id":"2"}])", {{{"Id", "1"}}}},
        LoadCase{"NumbersAsDecimalText",
                 R"([{"Id":42,"Description":2.5,"Repairman":-3}])",
                 {{{"Id", "42"}, {"Description", "2.5"}, {"Repairman", "-3"}}}},
        LoadCase{"NullLeavesTheFieldEmpty", R"([{"Id":null,"Description":"x"}])", {{{"Description", "x"}}}},
        LoadCase{
            "BooleansAsWords", R"([{"Id":true,"Description":false}])", {{{"Id", "true"}, {"Description", "false"}}}},
        LoadCase{"ObjectsAndArraysAsEmptyText",
                 R"([{"Repairman":["Иванов","Петров"],"Description":{"a":1}}])",
                 {{{"Repairman", ""}, {"Description", ""}}}},
        LoadCase{"NestedListsFlattenedInOrder",
                 R"([[{"Id":"1"},{"Id":"2"}],{"Id":"3"},[[{"Id":"4"}]],[]])",
                 {{{"Id", "1"}}, {{"Id", "2"}}, {{"Id", "3"}}, {{"Id", "4"}}}},
        LoadCase{"InvalidElementKeepsEarlierRows",
                 R"([{"Id":"1"},{"Id":"2"},"three",{"Id":"4"}])",
                 {{{"Id", "1"}}, {{"Id", "2"}}},
                 "[mtService] Invalid field count"},
        LoadCase{"NullElementInvalid", R"([null])", {}, "[mtService] Invalid field count"},
        LoadCase{"EmptyObjectSkipped", R"([{},{"Id":"1"}])", {{{"Id", "1"}}}},
        LoadCase{"UnmatchedMembersGiveAnEmptyRow", R"([{"foo":"1","bar":2}])", {{}}},
        LoadCase{"TextsCutToTheFieldSize",
                 R"([{"Description":")" + k1500.toStdString() + R"(","Id":"123456789012345678901234"}])",
                 {{{"Description", k1500.left(1000)}, {"Id", "12345678901234567890"}}}},
        LoadCase{"CutOnTheCharacterNeverInsideOne",
                 "[{\"Id\":\"1234567890123456789\U0001F600x\"},"
                 "{\"Id\":\"12345678901234567890\U0001F600\"}]",
                 {{{"Id", QString::fromUtf8("1234567890123456789\U0001F600")}}, {{"Id", "12345678901234567890"}}}},
        LoadCase{"EscapedCharactersDecoded",
                 R"([{"Description":"\u0426\u0435\u0445 \uD83D\uDE00 \/"}])",
                 {{{"Description", "Цех 😀 /"}}}},
        LoadCase{"EmptyList", "[]", {}}, LoadCase{"OneRecordObject", R"( {"Id":"7"} )", {{{"Id", "7"}}}},
        LoadCase{"WhiteSpaceBeforeTheList", "\r\n [{\"Id\":\"1\"}]\n", {{{"Id", "1"}}}},
        LoadCase{"NeitherListNorRecordLoadsNothing", R"("[{\"Id\":\"1\"}]")", {}},
        LoadCase{"NullLoadsNothing", "null", {}}, LoadCase{"BrokenListFails", R"([{"Id":"1"})", {}, "JSON not defined"},
        LoadCase{"BraceWithAList", R"({"Id":"1"}])", {}, "JSON not defined"}));

// After three rows are loaded the cursor is back on row 0, so fieldText reads the first record's
// Id.
TEST(FillFromJson, LeavesTheCursorOnTheFirstRow) {
    RecordTable table = journal::makeMachineTable();
    table.open();
    fillFromJson(table, R"([{"Id":"1"},{"Id":"2"},{"Id":"3"}])");
    EXPECT_EQ(table.currentRow(), 0);
    EXPECT_EQ(table.fieldText("Id"), "1");
}

TEST(TJSONSerialize, LoadsAParsedValueAndRefusesAScalar) {
    RecordTable table = journal::makeWorkshopTable();
    table.open();
    // The member title matches the field Title. A top-level string makes ToDataSet throw, whereas
    // fillFromJson loads nothing for such text.
    TJSONSerialize(nlohmann::ordered_json::array({{{"title", "Корпус 1"}}})).ToDataSet(table);
    EXPECT_EQ(rowsOf(table), (std::vector<Row>{{{"Title", "Корпус 1"}}}));
    EXPECT_THROW(TJSONSerialize(nlohmann::ordered_json("x")).ToDataSet(table), std::runtime_error);
}

class ReloadTable : public testing::Test {
protected:
    // Each test starts with two old rows, so a reload that leaves any of them behind shows up in
    // the row count or the contents.
    void SetUp() override {
        fTable.open();
        fillFromJson(fTable, R"([{"Id":"old1"},{"Id":"old2"}])");
    }

    RecordTable fTable = journal::makeRepairmanTable();
};

TEST_F(ReloadTable, ReplacesTheWholeContents) {
    const journal::AnswerValue answer =
        journal::parseAnswer(R"({"success":true,"data":[{"id":"9","surname":"Ёлкин"}]})");
    // The data list's members id and surname are all lower case, so they fill Id and Surname, and
    // the old rows are gone.
    journal::reloadTable(fTable, journal::findPath(answer, "data"));
    EXPECT_EQ(rowsOf(fTable), (std::vector<Row>{{{"Id", "9"}, {"Surname", "Ёлкин"}}}));
}

TEST_F(ReloadTable, MissingListFailsAfterEmptying) {
    // With no list, the table is emptied before the error is thrown, so the old rows are gone even
    // though the reload fails.
    EXPECT_THROW(journal::reloadTable(fTable, std::nullopt), std::runtime_error);
    EXPECT_EQ(fTable.rowCount(), 0);
}

TEST_F(ReloadTable, ScalarListEmptiesOnly) {
    // A string answer is not a list: the old rows are cleared, nothing is added, and no error is
    // thrown.
    journal::reloadTable(fTable, journal::parseAnswer(R"("text")"));
    EXPECT_EQ(fTable.rowCount(), 0);
}

TEST(ReloadTableOfClosedTable, OpensIt) {
    RecordTable table = journal::makeServiceTable();
    // The table was never opened; reloadTable opens it before loading the one record.
    journal::reloadTable(table, journal::parseAnswer(R"([{"Id":"1"}])"));
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.rowCount(), 1);
}

} // namespace
