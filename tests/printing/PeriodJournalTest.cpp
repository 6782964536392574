/*
 * Checks the period journal, from the choice of records in periodLines to the printed PDF.
 * decemberJournal fills a service table with December records, framed by one record before the
 * period and one after it. The fixture prints that table to a temporary PDF and reads it back
 * through PdfReading. The tests check paper size, page count, the header and page number on every
 * page, that no record is split across pages, and the totals.
 */
#include "PeriodJournal.h"

#include "PdfReading.h"
#include "QStringPrinter.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using journal::testing::PdfReading;

const journal::ReportPeriod kDecember{QDate(2026, 12, 1), QDate(2026, 12, 31)};

// Fields in order: id, machine, shop, description, repairmen, start, finish; each record is
// appended, filled, then posted.
void appendRecord(journal::RecordTable& table, int id, const QString& description, const QString& start,
                  const std::optional<QString>& finish) {
    table.append();
    table.setField(0, QString::number(id));
    table.setField(1, QStringLiteral("Станок токарный 16К20"));
    table.setField(2, QStringLiteral("Механический цех"));
    table.setField(3, description);
    table.setField(4, QStringLiteral("Иванов И.И., Петров П.П."));
    table.setField(5, start);
    table.setField(6, finish);
    table.post();
}

// Records 100001… in December, 1.5 hours each; every seventh has a description of several lines, its last word
// «конец<id>».
journal::RecordTable decemberJournal(int records) {
    journal::RecordTable table = journal::makeServiceTable();
    table.open();
    // Starts one second before the period, so it must be left out although it ends inside
    // December.
    appendRecord(table, 900001, QStringLiteral("Раньше периода"), "30.11.2026 23:59:59", "01.12.2026 01:00:00");
    for (int record = 0; record < records; ++record) {
        const int id = 100001 + record;
        // Days cycle with record % 31, so record 30 falls on 31.12 and record 31 on 01.12 again;
        // every record runs from 08:00 to 09:30, 1.5 hours.
        const QString day = QStringLiteral("%1.12.2026").arg(1 + record % 31, 2, 10, QChar(u'0'));
        const QString description =
            record % 7 == 0 ? QStringLiteral("Замена подшипников шпинделя, регулировка зазоров, проверка биения "
                                             "и смазка узлов; испытание на холостом ходу. конец%1")
                                  .arg(id)
                            : QStringLiteral("Замена ремня");
        appendRecord(table, id, description, day + " 08:00:00", day + " 09:30:00");
    }
    // Starts at the first second after the period and has no finish.
    appendRecord(table, 900002, QStringLiteral("Позже периода"), "01.01.2027 00:00:00", std::nullopt);
    return table;
}

class PeriodJournalTest : public ::testing::Test {
protected:
    PdfReading printed(int records) {
        const journal::PeriodJournalDocument document(journal::periodLines(decemberJournal(records), kDecember),
                                                      kDecember);
        const QString path = dir.filePath("journal.pdf");
        journal::testing::writeDocument(document, path);
        return PdfReading::of(path);
    }

    QTemporaryDir dir;
};

TEST_F(PeriodJournalTest, ThousandRecordsFillPagesWithoutCuttingARow) {
    const PdfReading pdf = printed(1000);
    EXPECT_EQ(pdf.pageSizeName, "A4");
    EXPECT_GT(pdf.pageSize.width(), pdf.pageSize.height()); // landscape
    ASSERT_EQ(pdf.pages.size(), 59); // rows of two lines, every seventh of four, under the header
    EXPECT_TRUE(pdf.pages[0].contains("Журнал ремонта оборудования за период с 01.12.2026 по 31.12.2026"));

    std::map<QString, int> pageOfRecord;
    // Matches six-digit ids beginning 10 or 90 only at the start of the text or after white space,
    // with no digit following.
    static const QRegularExpression recordNumber(R"((?<!\S)(?:1|9)0\d{4}(?!\d))"); // not «конец100001»
    for (qsizetype page = 0; page < pdf.pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        const QString& text = pdf.pages[page];
        for (const char* title :
             {"Оборудование", "Цех (корпус)", "Описание", "Ремонтники", "Начало ремонта", "Конец ремонта", "Часов"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
        EXPECT_TRUE(text.contains(QStringLiteral("Лист %1 из %2").arg(page + 1).arg(pdf.pages.size())));
        // An id that turns up on a second page means its row was cut at a page break; emplace then
        // returns false.
        for (auto number = recordNumber.globalMatch(text); number.hasNext();) {
            const QString id = number.next().captured();
            EXPECT_TRUE(pageOfRecord.emplace(id, page).second) << "record " << id.toStdString() << " on two pages";
        }
    }
    EXPECT_EQ(pageOfRecord.size(), 1000u); // and neither of the records outside the period
    EXPECT_FALSE(pageOfRecord.contains("900001"));
    EXPECT_FALSE(pageOfRecord.contains("900002"));
    // Ids 100001, 100008, … 100995 are the 143 records with record % 7 == 0, the ones with the
    // long description.
    for (int id = 100001; id <= 101000; id += 7) {
        // A wrapped description ends on its record's page.
        const qsizetype page = pageOfRecord[QString::number(id)];
        EXPECT_TRUE(pdf.pages[page].contains(QStringLiteral("конец%1").arg(id))) << id;
    }
    // The thousands' separator may come back as a plain space: the text is compared with its spaces squeezed.
    EXPECT_TRUE(pdf.pages.last().simplified().contains(
        QStringLiteral("Итого: записей — %1, простой — %2 ч")
            .arg(QLocale::system().toString(1000), QLocale::system().toString(1500.0, 'f', 2))
            .simplified()));
}

TEST_F(PeriodJournalTest, AnEmptyPeriodIsOnePageWithItsHeaderAndNoneInTotal) {
    const PdfReading pdf = printed(0);
    ASSERT_EQ(pdf.pages.size(), 1);
    EXPECT_TRUE(pdf.pages[0].contains("Описание"));
    // A zero total still shows two decimals, 0,00.
    EXPECT_TRUE(pdf.pages[0].contains("Итого: записей — 0, простой — 0,00 ч"));
    EXPECT_TRUE(pdf.pages[0].contains("Лист 1 из 1"));
}

TEST(PeriodLinesTest, RecordsStartedInThePeriodWithTheirHours) {
    journal::RecordTable table = journal::makeServiceTable();
    table.open();
    appendRecord(table, 1, "до", "30.11.2026 22:00:00", "01.12.2026 02:00:00"); // started before
    appendRecord(table, 2, "первый день", "01.12.2026 00:00:00", "01.12.2026 02:15:00");
    appendRecord(table, 3, "не закончен", "31.12.2026 23:59:59", "null"); // the last second
    appendRecord(table, 4, "через ночь", "15.12.2026 22:00:00", "16.12.2026 06:30:00");
    appendRecord(table, 5, "не дата", "не дата", "16.12.2026 06:30:00");
    // Only records 2, 3 and 4 are kept, in table order: record 1 began before the period and
    // record 5 has no readable start.
    const std::vector<journal::JournalLine> lines = journal::periodLines(table, kDecember);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].cells.first(), "2");
    // 00:00 to 02:15 is 2.25 hours, shown in the last cell with a decimal comma.
    EXPECT_EQ(lines[0].hours, 2.25);
    EXPECT_EQ(lines[0].cells.last(), "2,25");
    // A finish of "null" gives no hours, and the hours cell shows a dash.
    EXPECT_EQ(lines[1].hours, std::nullopt);
    EXPECT_EQ(lines[1].cells.last(), "—");
    EXPECT_EQ(lines[1].cells[6], "не закончен");
    // 22:00 to 06:30 the next day is 8.5 hours, so the span is counted across midnight.
    EXPECT_EQ(lines[2].hours, 8.5);
    // Eight cells: the id and the seven titled columns.
    EXPECT_EQ(lines[2].cells.size(), 8);
}

} // namespace
