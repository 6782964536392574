// Directories brought in from spreadsheets' CSV files, on each database.
#include "history/HistoryLog.h"
#include "import/Importer.h"
#include "maintenance/CsvWriter.h"
#include "maintenance/ExportQuery.h"
#include "maintenance/ExportReport.h"
#include "storage/JournalStore.h"
#include "storage/Transaction.h"
#include "support/ServerHarness.h"

#include <fstream>
#include <gmock/gmock.h>
#include <sstream>
#include <unistd.h>

namespace journal::testing {
namespace {

using ::testing::IsEmpty;

// The three-byte UTF-8 byte order mark that spreadsheets may write at the start of a file.
const std::string bom = "\xEF\xBB\xBF";

// The text in Windows-1251, for the Cyrillic letters and the ASCII these tests use.
std::string windows1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i];
            continue;
        }
        // `++i` consumes the continuation byte. For example, "Б" is D0 91, which gives (0x10 << 6)
        // | 0x11 = 0x411, and then 0x411 - 0x410 + 0xC0 = 0xC1.
        const char32_t c = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        out += static_cast<char>(c == U'Ё' ? 0xA8 : c == U'ё' ? 0xB8 : c - 0x410 + 0xC0);
    }
    return out;
}

class Import : public ServerTest {
protected:
    Import() {
        // Named by process id, so that test processes running at once do not share files.
        folder_ = std::filesystem::temp_directory_path() / ("journal-import-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~Import() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path file(const std::string& name, const std::string& bytes) const {
        const auto path = folder_ / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned. A later call with the same name replaces the
        // content.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // As `journal-server import` does: committed only without problems.
    importing::ImportReport run(const importing::ImportFiles& files) const {
        // Opened with `true` for writing. If it is left uncommitted, the tests expect no workshop
        // and no history entry to remain.
        storage::Transaction transaction(server.database(), true);
        importing::ImportReport report = importing::importRecords(transaction.sql(), files, formats_);
        // A single problem anywhere keeps every file's rows out of the database.
        if (report.problems.empty())
            transaction.commit();
        return report;
    }

    // Counts every history entry under an empty filter, so a difference between two calls is the
    // number of changes recorded in between.
    long long changes() const {
        long long count = 0;
        storage::Transaction transaction(server.database(), false);
        history::visitHistory(transaction.sql(), {}, [&count](const history::HistoryEntry&) { ++count; });
        return count;
    }

    std::vector<storage::Workshop> workshops() const {
        storage::Transaction transaction(server.database(), false);
        return storage::JournalStore(transaction.sql()).workshops({});
    }
    std::vector<storage::Machine> machines() const {
        storage::Transaction transaction(server.database(), false);
        return storage::JournalStore(transaction.sql()).machines({});
    }
    std::vector<storage::Repairman> repairmen() const {
        storage::Transaction transaction(server.database(), false);
        return storage::JournalStore(transaction.sql()).repairmen({});
    }

private:
    std::filesystem::path folder_;
    ServerFormats formats_{"dd.MM.yyyy", "HH:mm:ss"};
}; // namespace

struct ReadableFile {
    const char* name;
    std::string bytes;
};

// Two workshops, «Механический» (described over two lines) and «Сборочный цех», whatever the file's form.
const ReadableFile readableFiles[] = {
    {"UTF-8 with a byte order mark, ';', CRLF",
     bom + "Название;Описание;Дата постройки\r\nМеханический;\"Станки, \"\"старые\"\"\r\nи новые\";01.02.1990\r\n"
           "Сборочный цех;;03.04.2001\r\n"},
    {"UTF-8 without a byte order mark, ','",
     "Название,Описание,Дата постройки\nМеханический,\"Станки, \"\"старые\"\"\nи новые\",01.02.1990\n"
     "Сборочный цех,,03.04.2001\n"},
    {"Windows-1251, a tab",
     windows1251("Название\tОписание\tДата постройки\r\nМеханический\t\"Станки, \"\"старые\"\"\r\nи новые\"\t"
                 "01.02.1990\r\nСборочный цех\t\t03.04.2001\r\n")},
    {"columns in another order, headers in any case, an extra column, blank lines at the end",
     "  дата ПОСТРОЙКИ ;Площадь;название;ОПИСАНИЕ\n01.02.1990;1200;Механический;\"Станки, \"\"старые\"\"\nи новые\"\n"
     "03.04.2001;800;  Сборочный цех  ;\n;;;\n\n\n"},
};

TEST_P(Import, ReadsTheFileAsSpreadsheetsWriteIt) {
    for (const ReadableFile& readable : readableFiles) {
        SCOPED_TRACE(readable.name);
        // A fresh harness of the same backend for each case, so the second case's workshops are
        // not matched against the first case's.
        ServerHarness fresh(GetParam());
        storage::Transaction transaction(fresh.database(), true);
        importing::ImportFiles files;
        files.workshops = file("workshops.csv", readable.bytes);
        // The transaction is never committed; the check reads the rows inside the same
        // transaction.
        const auto report = importing::importRecords(transaction.sql(), files, ServerFormats("dd.MM.yyyy", "HH:mm:ss"));
        EXPECT_THAT(report.problems, IsEmpty());
        const auto found = storage::JournalStore(transaction.sql()).workshops({});
        // Exactly two rows: the trailing ";;;" row and the blank lines in the last form are
        // skipped, not taken as workshops.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].title, "Механический");
        // The doubled quotes become single ones, and the line break inside the quotes stays in the
        // field.
        EXPECT_EQ(found[0].description, "Станки, \"старые\"\nи новые");
        EXPECT_EQ(found[0].constructed, (Date{1990, 2, 1}));
        // In the last form the blanks around the title are trimmed.
        EXPECT_EQ(found[1].title, "Сборочный цех");
        EXPECT_EQ(found[1].constructed, (Date{2001, 4, 3}));
    }
}

// An empty `machines` or `repairmen` string means that file is not given at all. Each problem is
// one expected line of the report.
struct BadFiles {
    const char* name;
    std::string workshops, machines, repairmen;
    std::vector<std::string> problems;
};

const std::string goodWorkshops = "Название;Дата постройки\nМеханический;01.02.1990\n";

const BadFiles badFiles[] = {
    {"an empty title",
     "Название;Дата постройки\nМеханический;01.02.1990\n  ;01.01.2000\n",
     "",
     "",
     {"workshops.csv, строка 3: Поле «Название» не заполнено."}},
    {"a title of 256 characters",
     "Название;Дата постройки\n" + std::string(255, 'T') + "Ж;01.01.2000\n",
     "",
     "",
     {"workshops.csv, строка 2: Поле «Название» длиннее 255 символов."}},
    {"a machine whose workshop is unknown",
     goodWorkshops,
     "Название;Инвентарный номер;Цех (корпус)\nСтанок;ИН-1;Механический\nПресс;ИН-2;Литейный\n",
     "",
     {"machines.csv, строка 3: цех «Литейный» не найден ни в базе, ни среди импортируемых цехов"}},
    {"an unreadable date",
     "Название;Дата постройки\nМеханический;31.02.1990\n",
     "",
     "",
     {"workshops.csv, строка 2: Дата «31.02.1990» в поле «Дата постройки» не соответствует формату 31.12.2024."}},
    {"a row with every field wrong",
     "Название;Дата постройки\n ;31.02.1990\n",
     "",
     "",
     {"workshops.csv, строка 2: Поле «Название» не заполнено; Дата «31.02.1990» в поле «Дата постройки» не "
      "соответствует формату 31.12.2024."}},
    {"a machine without a title in an unknown workshop",
     goodWorkshops,
     "Название;Инвентарный номер;Цех (корпус)\n;ИН-2;Литейный\n",
     "",
     {"machines.csv, строка 2: Поле «Название» не заполнено; цех «Литейный» не найден ни в базе, ни среди "
      "импортируемых цехов."}},
    {"a row with too few fields",
     goodWorkshops,
     "",
     "Фамилия;Имя;Отчество\nИванов;Пётр\n",
     {"repairmen.csv, строка 2: полей в строке 2, а в заголовке 3"}},
    {"a quote left open",
     goodWorkshops,
     "",
     "Фамилия;Имя\nИванов;\"Пётр\nПетров;Иван\n",
     {"repairmen.csv: строка 2: кавычка открыта и не закрыта до конца файла"}},
    {"a file that is not CSV",
     std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
     "",
     "",
     {"workshops.csv: это не CSV-файл: в нём есть двоичные данные"}},
    {"a table without the needed columns",
     goodWorkshops,
     "",
     "Имя;Отчество\nПётр;Сергеевич\n",
     {"repairmen.csv: нет столбца «Фамилия» (найдены столбцы «Имя», «Отчество»)"}},
};

TEST_P(Import, AnyBadRowImportsNothingAndEachIsReportedWithItsFileAndLine) {
    for (const BadFiles& bad : badFiles) {
        SCOPED_TRACE(bad.name);
        importing::ImportFiles files;
        // The workshops file is always given; the other two are given only where the case has
        // content for them.
        files.workshops = file("workshops.csv", bad.workshops);
        if (!bad.machines.empty())
            files.machines = file("machines.csv", bad.machines);
        if (!bad.repairmen.empty())
            files.repairmen = file("repairmen.csv", bad.repairmen);
        EXPECT_EQ(run(files).problems, bad.problems);
        // Even the valid workshop rows given with a bad machine or repairman file are absent, so
        // the whole import rolled back.
        EXPECT_THAT(workshops(), IsEmpty());
        EXPECT_EQ(changes(), 0);
    }
}

TEST_P(Import, AFileForcedAsUtf8ThatIsNotImportsNothing) {
    importing::ImportFiles files;
    files.workshops = file("workshops.csv", windows1251("Название;Дата постройки\nЛитейный;01.02.1990\n"));
    files.encoding = importing::CsvEncoding::Utf8;
    // The header is the first line with Cyrillic letters, so it is the line that fails to decode.
    EXPECT_THAT(run(files).problems, ::testing::ElementsAre("workshops.csv: строка 1 не в кодировке UTF-8"));
    EXPECT_THAT(workshops(), IsEmpty());
}

TEST_P(Import, MatchesWhatIsThereAndChangesNothingTheSecondTimeUnlessAskedToUpdate) {
    importing::ImportFiles files;
    files.workshops = file("w.csv", "Название;Дата постройки\nМеханический;01.02.1990\nСборочный;03.04.2001\n");
    files.machines = file("m.csv", "Название;Инвентарный номер;Цех (корпус)\nТокарный станок;ИН-1;механический\n"
                                   "Кран;;СБОРОЧНЫЙ\nПресс;ИН-2;Сборочный\n");
    files.repairmen = file("r.csv", "Фамилия;Имя;Отчество;Профессия\nСёмин;Пётр;Сергеевич;Слесарь\n");
    const auto first = run(files);
    ASSERT_THAT(first.problems, IsEmpty());
    ASSERT_EQ(first.counts.size(), 3u);
    // The counts are in the order workshops, machines, repairmen, so index 1 is the three
    // machines.
    EXPECT_EQ(first.counts[1].added, 3);
    const auto lathe = machines();
    EXPECT_EQ(
        std::find_if(lathe.begin(), lathe.end(), [](const auto& m) { return m.inventory == "ИН-1"; })->workshopTitle,
        "Механический");

    // The same records written otherwise: case, Ё as Е, blanks around, a changed field.
    files.workshops = file("w.csv", "Название;Дата постройки\n  МЕХАНИЧЕСКИЙ ;05.05.1995\n");
    files.machines = file("m.csv", "Название;Инвентарный номер;Цех (корпус)\nСтанок 1К62;ин-1;Механический\n"
                                   "КРАН;;Сборочный\n");
    files.repairmen = file("r.csv", "Фамилия;Имя;Отчество;Профессия\nСемин;ПЕТР;сергеевич;Токарь\n");
    const auto second = run(files);
    ASSERT_THAT(second.problems, IsEmpty());
    for (const auto& count : second.counts) {
        EXPECT_EQ(count.added, 0) << count.kind;
        EXPECT_EQ(count.updated, 0) << count.kind;
    }
    // Still the first import's date, though the second file gave 05.05.1995.
    EXPECT_EQ(workshops()[0].constructed, (Date{1990, 2, 1}));
    const long long before = changes();

    files.update = true;
    const auto updated = run(files);
    ASSERT_THAT(updated.problems, IsEmpty());
    EXPECT_EQ(updated.counts[0].updated, 1);
    EXPECT_EQ(updated.counts[1].updated, 2); // the title of ИН-1; the crane's «КРАН» is its title as written
    EXPECT_EQ(updated.counts[2].updated, 1);
    EXPECT_EQ(workshops()[0].constructed, (Date{1995, 5, 5}));
    EXPECT_EQ(repairmen()[0].profession, "Токарь");
    // One history entry for each updated record: 1 workshop, 2 machines and 1 repairman make 4.
    EXPECT_EQ(changes(), before + 4);
}

// A plant whose records were saved in the order they started, so that a journal built anew numbers them alike.
void fillPlant(storage::ConnectionPool& database) {
    storage::Transaction transaction(database, true);
    storage::JournalStore store(transaction.sql());
    const auto mechanical = store.addWorkshop({"Механический цех", "", {1990, 2, 1}});
    const auto assembly = store.addWorkshop({"Сборочный цех", "Корпус 2", {2001, 4, 3}});
    const auto lathe = store.addMachine({"Токарный станок 16К20", "", "ТС-2", mechanical});
    const auto crane = store.addMachine({"Кран-балка", "5 т", "", assembly});
    const auto press = store.addMachine({"Пресс", "", "ПР-1", assembly});
    const auto ivanov = store.addRepairman({"Иванов", "Пётр", "Сергеевич", "Слесарь"});
    const auto yolkin = store.addRepairman({"Ёлкин", "Григорий", "", "Электрик"});
    store.addService(
        {lathe, "Замена подшипников", {{2026, 7, 1}, {7, 0, 0}}, DateTime{{2026, 7, 1}, {15, 0, 0}}, {ivanov, yolkin}});
    store.addService({crane,
                      "Осмотр; \"тормоз\" заменён\nвторая строка",
                      {{2026, 7, 2}, {8, 30, 0}},
                      DateTime{{2026, 7, 3}, {9, 0, 0}},
                      {yolkin}});
    store.addService({press, "Ремонт идёт", {{2026, 7, 4}, {10, 0, 0}}, std::nullopt, {}});
    transaction.commit();
}

// The directories as a spreadsheet would hold them, from what the server lists.
std::string directoryCsv(const std::string& header, const std::vector<std::vector<std::string>>& rows) {
    std::ostringstream out;
    maintenance::CsvRows csv(out);
    std::vector<std::string> names;
    // Splits the header at ';'. For example, "А;Б" gives "А" and then "Б": the last find returns
    // npos, and substr takes the rest. The loop then stops before the wrapped `at` is used.
    for (std::size_t at = 0, next = 0; next != std::string::npos; at = next + 1) {
        next = header.find(';', at);
        names.push_back(header.substr(at, next - at));
    }
    csv.header(names);
    for (const auto& row : rows)
        csv.row(std::vector<maintenance::Cell>(row.begin(), row.end()));
    return out.str();
}

TEST_P(Import, AnExportImportsBackIntoAnEmptyDatabaseAsTheSameJournal) {
    ServerHarness source(GetParam());
    fillPlant(source.database());
    const ServerFormats formats("dd.MM.yyyy", "HH:mm:ss");
    std::ostringstream exported;
    // The journal is exported over a range wide enough to hold every service of the plant.
    maintenance::writeCsv(
        maintenance::journalReport(
            maintenance::readJournal(*source.database().acquire(), {{2000, 1, 1}, {2030, 12, 31}, std::nullopt}),
            formats),
        exported);
    std::vector<std::vector<std::string>> workshopRows, machineRows, repairmanRows;
    {
        // A read-only transaction, scoped so that it ends before the import below runs.
        storage::Transaction transaction(source.database(), false);
        storage::JournalStore store(transaction.sql());
        for (const auto& w : store.workshops({}))
            workshopRows.push_back({w.title, w.description, formats.formatDate(w.constructed)});
        for (const auto& m : store.machines({}))
            machineRows.push_back({m.title, m.description, m.inventory, m.workshopTitle});
        for (const auto& r : store.repairmen({}))
            repairmanRows.push_back({r.surname, r.name, r.patronymic, r.profession});
    }
    importing::ImportFiles files;
    files.workshops = file("w.csv", directoryCsv("Название;Описание;Дата постройки", workshopRows));
    files.machines = file("m.csv", directoryCsv("Название;Описание;Инвентарный номер;Цех (корпус)", machineRows));
    files.repairmen = file("r.csv", directoryCsv("Фамилия;Имя;Отчество;Профессия", repairmanRows));
    files.journal = file("j.csv", exported.str());
    const auto report = run(files);
    ASSERT_THAT(report.problems, IsEmpty());
    // The last count is the journal's, and it shows the plant's three services added.
    EXPECT_EQ(report.counts.back().added, 3);
    // The same service list from both servers means the import rebuilt the journal as it was.
    EXPECT_EQ(server.send({{"command", "all_service"}}), source.send({{"command", "all_service"}}));

    // Twice changes nothing.
    const auto again = run(files);
    ASSERT_THAT(again.problems, IsEmpty());
    EXPECT_EQ(again.counts.back().added, 0);
    // On a second run all three rows match existing records and are counted as unchanged, not
    // added again.
    EXPECT_EQ(again.counts.back().unchanged, 3);
}

struct BadJournalRow {
    const char* name;
    std::string row;
    std::string problem;
};

const BadJournalRow badJournalRows[] = {
    {"a repairman not known", "ТС-2;;Ремонт;Иванов Пётр Сергеевич, Петров Иван;01.07.2026 07:00:00;",
     "j.csv, строка 3: ремонтник «Петров Иван» не найден ни в базе, ни среди импортируемых"},
    {"a machine not known", "ТС-9;;Ремонт;;01.07.2026 07:00:00;",
     "j.csv, строка 3: оборудование с инвентарным номером «ТС-9» не найдено ни в базе, ни среди импортируемого"},
    {"a finish before the start", "ТС-2;;Ремонт;;01.07.2026 07:00:00;01.07.2026 06:59:59",
     "j.csv, строка 3: Окончание ремонта не может быть раньше его начала."},
    {"an unreadable start", "ТС-2;;Ремонт;;2026-07-01 07:00;",
     "j.csv, строка 3: Начало «2026-07-01 07:00» не соответствует формату 31.12.2024 23:59:58."},
    {"an unknown machine and both times unreadable", "ТС-9;;Ремонт;;2026-07-01 07:00;вчера",
     "j.csv, строка 3: оборудование с инвентарным номером «ТС-9» не найдено ни в базе, ни среди импортируемого; "
     "Начало «2026-07-01 07:00» не соответствует формату 31.12.2024 23:59:58; Окончание «вчера» не соответствует "
     "формату 31.12.2024 23:59:58."},
};

TEST_P(Import, AJournalRowNamingWhatIsNotThereOrWithWrongTimesImportsNothing) {
    // The rows refer to the plant's machines and repairmen, so only the named faults can fail.
    fillPlant(server.database());
    const auto before = server.send({{"command", "all_service"}});
    for (const BadJournalRow& bad : badJournalRows) {
        SCOPED_TRACE(bad.name);
        importing::ImportFiles files;
        files.journal = file("j.csv", "Инв. номер;Оборудование;Описание;Ремонтники;Начало;Окончание\n"
                                      "ТС-2;;Новый ремонт;Ёлкин Григорий;05.07.2026 07:00:00;\n" +
                                          bad.row + "\n");
        EXPECT_THAT(run(files).problems, ::testing::ElementsAre(bad.problem));
        EXPECT_EQ(server.send({{"command", "all_service"}}), before);
    }
}

// Rows are checked and added some hundreds at a time; what a row is matched against and where a bad one is reported
// must not depend on where the batches end.
TEST_P(Import, AJournalOfManyRowsIsMatchedAndReportedRowByRow) {
    fillPlant(server.database());
    // Even rows name two repairmen in quotes, because the list itself contains ';'. Times vary
    // with n: for example, n = 10 starts at 01.08.2026 10:20:00.
    const auto row = [](int n) {
        return "ТС-2;Плановый ремонт " + std::to_string(n) + ";" +
               (n % 2 == 0 ? "\"Иванов Пётр Сергеевич; Ёлкин Григорий\"" : "Ёлкин Григорий") + ";01.08.2026 " +
               std::to_string(10 + n / 60 % 10) + ":" + std::to_string(10 + n % 50) + ":00;";
    };
    std::string rows = "Инв. номер;Описание;Ремонтники;Начало;Окончание\n";
    for (int n = 1; n <= 1200; ++n)
        rows += row(n) + "\n";
    // Again: once as a later batch's row, once as the next row of the same batch.
    rows += row(10) + "\n" + row(1200) + "\n";
    const long long changesBefore = changes();
    importing::ImportFiles files;
    files.journal = file("j.csv", rows);

    const auto report = run(files);

    ASSERT_THAT(report.problems, IsEmpty());
    EXPECT_EQ(report.counts.back().added, 1200);
    // The two repeated rows match records from the same file and are counted unchanged, not added
    // twice.
    EXPECT_EQ(report.counts.back().unchanged, 2);
    // Only the 1200 added rows leave history entries.
    EXPECT_EQ(changes() - changesBefore, 1200);
    storage::Transaction transaction(server.database(), false);
    storage::JournalStore store(transaction.sql());
    std::vector<std::pair<std::string, std::size_t>> crews;
    // Only the imported rows' descriptions start with the prefix, so the plant's own services are
    // skipped.
    for (storage::RecordId id = 1; id <= 1210; ++id)
        if (const auto service = store.service(id); service && service->description.starts_with("Плановый ремонт "))
            crews.emplace_back(service->description, service->repairmanIds.size());
    ASSERT_EQ(crews.size(), 1200U);
    for (const auto& [description, crew] : crews)
        EXPECT_EQ(crew, std::stoi(description.substr(std::string("Плановый ремонт ").size())) % 2 == 0 ? 2U : 1U)
            << description;

    // A bad crew in the third batch is named by its line, and nothing is imported.
    std::string unknown = row(1300);
    // Row 1300 is even, so its crew names both repairmen, and only the second name is made
    // unknown.
    unknown.replace(unknown.find("Ёлкин"), std::string_view("Ёлкин").size(), "Пёткин");
    files.journal = file("j.csv", rows + unknown + "\n");
    EXPECT_THAT(run(files).problems,
                ::testing::ElementsAre("j.csv, строка 1204: ремонтник «Пёткин Григорий» не найден ни в базе, ни "
                                       "среди импортируемых"));
}

JOURNAL_ON_EVERY_DATABASE(Import);

} // namespace
} // namespace journal::testing
