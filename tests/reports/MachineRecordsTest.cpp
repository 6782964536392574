/*
 * Tests copyMachineRecords, which fills a target table with the journal rows of one machine in one
 * workshop whose repair overlaps a report period. journalOf builds a service table from JournalRow
 * values with a fixed description and repairman, so only machine, workshop and times vary. The
 * test places rows around the edges of December 2026 and checks which ones are copied. It also
 * checks that the target's earlier content is replaced and that an empty finish stays null.
 */
#include "MachineRecords.h"

#include "QStringPrinter.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct JournalRow {
    const char* id;
    const char* machine;
    const char* workshop;
    const char* start;
    const char* finish; // nullptr: an empty field
};

journal::RecordTable journalOf(const std::vector<JournalRow>& rows) {
    journal::RecordTable table = journal::makeServiceTable();
    table.open();
    for (const JournalRow& row : rows) {
        table.append();
        table.setField(0, QString::fromUtf8(row.id));
        table.setField(1, QString::fromUtf8(row.machine));
        table.setField(2, QString::fromUtf8(row.workshop));
        table.setField(3, QStringLiteral("Замена ремня"));
        table.setField(4, QStringLiteral("Иванов"));
        table.setField(5, QString::fromUtf8(row.start));
        // A nullptr finish becomes nullopt, an empty field, unlike row 3, which holds the text
        // "null".
        table.setField(6, row.finish == nullptr ? std::nullopt : std::optional(QString::fromUtf8(row.finish)));
        table.post();
    }
    return table;
}

QStringList ids(const journal::RecordTable& table) {
    QStringList ids;
    for (int row = 0; row < table.rowCount(); ++row)
        ids << table.text(row, 0);
    return ids;
}

TEST(MachineRecordsTest, TheMachinesRecordsWhoseRepairIntersectsThePeriod) {
    // Rows 4 and 5 only touch the period at 1 December 00:00 and 1 January 00:00, and both are
    // left out. Row 3 is unfinished and started earlier, so it reaches into December. Row 10's
    // start cannot be read, so it is dropped.
    const journal::RecordTable journal = journalOf({
        {"1", "Станок", "Цех 1", "10.12.2026 08:00:00", "10.12.2026 12:00:00"}, // inside
        {"2", "Станок", "Цех 1", "28.11.2026 08:00:00", "01.12.2026 02:00:00"}, // across the start
        {"3", "Станок", "Цех 1", "20.11.2026 08:00:00", "null"},                // unfinished since before
        {"4", "Станок", "Цех 1", "30.11.2026 08:00:00", "01.12.2026 00:00:00"}, // ends as the period begins
        {"5", "Станок", "Цех 1", "01.01.2027 00:00:00", nullptr},               // begins as the period ends
        {"6", "Станок", "Цех 2", "10.12.2026 08:00:00", "10.12.2026 09:00:00"}, // a namesake elsewhere
        {"7", "Пресс", "Цех 1", "10.12.2026 08:00:00", "10.12.2026 09:00:00"},  // another machine
        {"8", "Станок", "Цех 1", "31.12.2026 23:00:00", nullptr},               // the last hour, unfinished
        {"9", "Станок", "Цех 1", "20.11.2026 08:00:00", "21.11.2026 08:00:00"}, // before
        {"10", "Станок", "Цех 1", "не дата", "10.12.2026 12:00:00"},            // unreadable start
    });
    journal::RecordTable into = journal::makeServiceTable();
    into.open();
    into.append();
    // This blank row must be gone after the copy.
    into.post(); // a row of an earlier choice, to be replaced
    journal::copyMachineRecords(journal, {"Станок", "Цех 1"}, {QDate(2026, 12, 1), QDate(2026, 12, 31)}, into);
    // The copied rows keep the journal's order.
    EXPECT_EQ(ids(into), QStringList({"1", "2", "3", "8"}));
    EXPECT_EQ(into.text(0, 3), "Замена ремня");
    EXPECT_EQ(into.text(0, 4), "Иванов");
    // Row index 3 is record 8, whose finish was left empty, and the copy keeps it null.
    EXPECT_TRUE(into.isNull(3, 6));
}

} // namespace
