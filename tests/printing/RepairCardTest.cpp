/*
 * Tests printing of the one-page repair card and makeRepairCard, which builds a card from a
 * journal row and the repairman and machine directories. The printing tests use a description long
 * enough to wrap over many lines. They read the PDF back and compare text after simplified()
 * collapses whitespace, so wrapped phrases still match. The makeRepairCard test fills in-memory
 * RecordTables with tableOf. It checks how crew professions and inventory numbers are looked up,
 * and what the card gets when a lookup is ambiguous or finds nothing.
 */
#include "RepairCard.h"

#include "PdfReading.h"
#include "QStringPrinter.h"
#include "RepairCardSource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using journal::testing::PdfReading;

// The phrase repeated 14 times lies between a distinct first and last sentence. Finding both ends
// and exactly 14 repetitions shows that no part of the description was cut.
const QString kLongDescription =
    QStringLiteral("Начало описания. ") +
    QStringLiteral("Разборка редуктора, замена изношенных шестерён и уплотнений. ").repeated(14) +
    QStringLiteral("Последнее слово описания.");

journal::RepairCard cardFortyTwo() {
    // The second crew member has an empty profession, so the card must still print the bare name.
    return {.number = "42",
            .machine = "Пресс кривошипный КД2128",
            .inventory = "ИН-0457",
            .workshop = "Кузнечный цех",
            .description = kLongDescription,
            .crew = {{"Петров Пётр Петрович", "слесарь-ремонтник"}, {"Сидорова Анна Ивановна", ""}},
            .start = "01.12.2026 08:00:00",
            .finish = "01.12.2026 10:30:00",
            .hours = 2.5};
}

TEST(RepairCardTest, OnePageWithTheWholeRecordAndTwoPlacesToSign) {
    QTemporaryDir dir;
    const QString path = dir.filePath("card.pdf");
    journal::testing::writeDocument(journal::RepairCardDocument(cardFortyTwo()), path);
    const PdfReading pdf = PdfReading::of(path);
    EXPECT_EQ(pdf.pageSizeName, "A4");
    EXPECT_LT(pdf.pageSize.width(), pdf.pageSize.height()); // portrait
    ASSERT_EQ(pdf.pages.size(), 1);
    // Lines wrap: the text is compared with its spaces and line ends squeezed.
    const QString text = pdf.pages[0].simplified();
    for (const char* expected :
         {"Карточка ремонта № 42", "Пресс кривошипный КД2128", "ИН-0457", "Кузнечный цех", "Начало описания.",
          "Последнее слово описания.", "Петров Пётр Петрович — слесарь-ремонтник", "Сидорова Анна Ивановна",
          "01.12.2026 08:00:00", "01.12.2026 10:30:00", "2,50", "Ремонт выполнил", "Ремонт принял",
          "(расшифровка подписи)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The performer and the acceptor each get a signature blank and a date blank, hence two of
    // each.
    EXPECT_EQ(text.count("(подпись)"), 2);
    EXPECT_EQ(text.count("(дата)"), 2);
    // Exactly 14 occurrences prove that every repetition survived wrapping and none was dropped at
    // a page end.
    EXPECT_EQ(text.count("Разборка редуктора"), 14);
}

TEST(RepairCardTest, AnUnfinishedRepairHasNoFinishNorDuration) {
    journal::RepairCard card = cardFortyTwo();
    // Clearing finish and resetting hours models a repair still in progress. The card then prints
    // a placeholder for the end and a dash for the duration.
    card.finish.clear();
    card.hours.reset();
    QTemporaryDir dir;
    const QString path = dir.filePath("card.pdf");
    journal::testing::writeDocument(journal::RepairCardDocument(card), path);
    // value(0) yields an empty string when there is no page, so a missing page fails the contains
    // checks instead of indexing out of range.
    const QString text = PdfReading::of(path).pages.value(0).simplified();
    EXPECT_TRUE(text.contains("Конец ремонта не закончен"));
    EXPECT_TRUE(text.contains("Продолжительность, ч —"));
}

// Makes a table of the kind and fills its rows, field after field.
journal::RecordTable tableOf(journal::RecordTable table, const std::vector<std::vector<QString>>& rows) {
    // The table is opened once. Each row is then appended, filled by field index in order, and
    // posted before the next row begins.
    table.open();
    for (const auto& row : rows) {
        table.append();
        for (std::size_t field = 0; field < row.size(); ++field)
            table.setField(static_cast<int>(field), row[field]);
        table.post();
    }
    return table;
}

TEST(MakeRepairCardTest, CrewAndInventoryFromTheDirectories) {
    // The fields are id, machine, workshop, description, repairmen, start and finish. The
    // description "Обрезано" must give way to the view's full text.
    const journal::RecordTable journal =
        tableOf(journal::makeServiceTable(),
                {{"7", "Станок", "Цех 1", "Обрезано", "Иванов И.И.", "01.12.2026 08:00:00", "02.12.2026 09:00:00"}});
    // Repairmen 1 and 2 share one full name and differ only by profession.
    const journal::RecordTable repairmen =
        tableOf(journal::makeRepairmanTable(), {{"1", "Иванов", "Иван", "Иванович", "токарь"},
                                                {"2", "Иванов", "Иван", "Иванович", "электрик"},
                                                {"3", "Лебедев", "Олег", "", "слесарь"}});
    // "Станок" is unique within each workshop, so the one in Цех 1 resolves to ИН-1. Цех 1 has two
    // machines called "Пресс", which serves the ambiguous case below.
    const journal::RecordTable machines = tableOf(journal::makeMachineTable(), {{"1", "Станок", "", "ИН-1", "Цех 1"},
                                                                                {"2", "Станок", "", "ИН-2", "Цех 2"},
                                                                                {"3", "Пресс", "", "ИН-3", "Цех 1"},
                                                                                {"4", "Пресс", "", "ИН-4", "Цех 1"}});
    journal::ServiceView view;
    view.description = "Описание целиком";
    // Namesakes told apart by their professions, a name without a patronymic, one no longer in the directory.
    view.repairmen = {"Иванов Иван Иванович (электрик)", "Лебедев Олег", "Уволенный Работник"};
    // Row 0 of the journal is the only record.
    journal::RepairCard card = journal::makeRepairCard(journal, 0, view, repairmen, machines);
    EXPECT_EQ(card.number, "7");
    EXPECT_EQ(card.inventory, "ИН-1");
    EXPECT_EQ(card.description, "Описание целиком");
    ASSERT_EQ(card.crew.size(), 3u);
    // The profession in parentheses chooses between the namesakes and is stripped from the printed
    // name.
    EXPECT_EQ(card.crew[0].name, "Иванов Иван Иванович");
    EXPECT_EQ(card.crew[0].profession, "электрик");
    // "Лебедев Олег" matches the directory entry with an empty patronymic, which gives its
    // profession "слесарь".
    EXPECT_EQ(card.crew[1].profession, "слесарь");
    // A name the directory lacks is kept as given, with an empty profession.
    EXPECT_EQ(card.crew[2].name, "Уволенный Работник");
    EXPECT_EQ(card.crew[2].profession, "");
    // 08:00 on 1 December to 09:00 on 2 December is 25 hours.
    EXPECT_EQ(card.hours, 25.0);

    // Two machines of the title in the workshop: no inventory number rather than a wrong one.
    const journal::RecordTable presses =
        tableOf(journal::makeServiceTable(), {{"8", "Пресс", "Цех 1", "", "", "01.12.2026 08:00:00", "null"}});
    // A finish given as the text "null" is read as no finish, so both finish and hours come out
    // empty.
    card = journal::makeRepairCard(presses, 0, view, repairmen, machines);
    EXPECT_EQ(card.inventory, "");
    EXPECT_EQ(card.finish, "");
    EXPECT_EQ(card.hours, std::nullopt);
}

} // namespace
