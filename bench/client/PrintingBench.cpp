// The documents on paper, timed to PDF beside their goals: the journal of a month of 1,000 and of 10,000
// records (≤ 3 s and ≤ 20 s) and a repair card (≤ 0.3 s). Prints the median of RUNS (default 3).
//
//   QT_QPA_PLATFORM=offscreen build/ci/bench/client/printing_bench [RUNS]
//
// With --pdf, a plausible plant's month instead, saved as the three documents in FOLDER for looking at:
// repair-card.pdf, period-journal.pdf and reliability-report.pdf.
//
//   QT_QPA_PLATFORM=offscreen build/ci/bench/client/printing_bench --pdf /tmp/paper
#include "DocumentOutput.h"
#include "PeriodJournal.h"
#include "RecordTable.h"
#include "ReliabilityReport.h"
#include "RepairCard.h"
#include "SamplePlant.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using bench::kMachineKinds;
using bench::kWorkshops;
// Work descriptions from a few words to one long sentence; monthJournal picks one by record % 5,
// so record 7 gets the third.
const char* const kWorks[] = {
    "Замена приводного ремня",
    "Замена подшипников шпинделя, регулировка зазоров в направляющих, проверка биения шпинделя",
    "Ремонт гидросистемы: замена уплотнений цилиндра, промывка бака, замена масла и фильтров, проверка давления "
    "на всех режимах, испытание на холостом ходу и под нагрузкой",
    "Замена контактора пускателя", "Регулировка тормоза, замена колодок"};
// Crews of one to three people, picked by record % 4.
const char* const kCrews[] = {"Иванов И.И.", "Петров П.П., Сидоров С.С.", "Кузнецов А.В.",
                              "Смирнов Д.А., Иванов И.И., Петров П.П."};

// `records` repairs spread over December 2026, in the journal's form.
journal::RecordTable monthJournal(int records) {
    // The table is opened, then each row goes through append, setField for columns 0 to 6 and
    // post.
    journal::RecordTable table = journal::makeServiceTable();
    table.open();
    table.reserveRows(records);
    for (int record = 0; record < records; ++record) {
        // Days run 1 to 31 and then repeat: record 31 falls on 1 December again.
        const QDate day(2026, 12, 1 + record % 31);
        // Hours 7 to 15 and minutes (record × 7) % 60: record 10 starts at 08:10.
        const QTime start(7 + record % 9, (record * 7) % 60);
        // Half an hour to under nine hours later. For record 10, 1800 + 9770 s gives 11:22:50.
        // addSecs carries a late finish into the next day.
        const QDateTime finish = QDateTime(day, start).addSecs(1800 + (record * 977) % 30000);
        table.append();
        table.setField(0, QString::number(record + 1));
        table.setField(1, QString::fromUtf8(kMachineKinds[record % std::size(kMachineKinds)]));
        table.setField(2, QString::fromUtf8(kWorkshops[record % std::size(kWorkshops)]));
        table.setField(3, QString::fromUtf8(kWorks[record % std::size(kWorks)]));
        table.setField(4, QString::fromUtf8(kCrews[record % std::size(kCrews)]));
        // The space sits in the time's format, so the start reads "dd.MM.yyyy HH:mm:ss", like the
        // finish.
        table.setField(5, day.toString("dd.MM.yyyy") + start.toString(" HH:mm:ss"));
        // Records 0, 50, 100 and so on have no finish, written as the text "null".
        table.setField(6, record % 50 == 0 ? QStringLiteral("null") : finish.toString("dd.MM.yyyy HH:mm:ss"));
        table.post();
    }
    return table;
}

// The whole of December, both ends included. It both picks the lines and heads the document.
const journal::ReportPeriod kDecember{QDate(2026, 12, 1), QDate(2026, 12, 31)};

// The hours agree with the times: 08:10 to 15:40 is 7.5.
journal::RepairCard sampleCard() {
    return {.number = "1287",
            .machine = QString::fromUtf8(kMachineKinds[3]),
            .inventory = "КП-0457",
            .workshop = QString::fromUtf8(kWorkshops[3]),
            .description = QString::fromUtf8(kWorks[2]),
            .crew = {{"Смирнов Дмитрий Андреевич", "слесарь-ремонтник 5 разряда"},
                     {"Иванов Иван Иванович", "электромонтёр"}},
            .start = "14.12.2026 08:10:00",
            .finish = "14.12.2026 15:40:00",
            .hours = 7.5};
}

journal::Reliability samplePlant() {
    journal::Reliability plant;
    plant.from = "01.12.2026";
    plant.to = "31.12.2026";
    // 744 hours is 31 days × 24.
    plant.hours = 744;
    for (int machine = 0; machine < 40; ++machine) {
        journal::Figures figures;
        // Repairs stay between 1 and 7: machine 0 has 1, machine 1 has 6.
        figures.repairs = 1 + (machine * 5) % 7;
        // Downtime falls with the machine's number: machine 0 stands 120 hours, machine 1 stands
        // 60 + 1 = 61.
        figures.downtime = 120.0 / (1 + machine) + machine % 3;
        figures.mttr = figures.downtime / figures.repairs;
        figures.mtbf = (744 - figures.downtime) / figures.repairs;
        // For machine 1: MTTR is 61 / 6 ≈ 10.2 h, MTBF is 683 / 6 ≈ 113.8 h, availability is 683 /
        // 744 ≈ 91.8 %.
        figures.availability = (744 - figures.downtime) / 744 * 100;
        plant.machines.push_back({QString::number(machine + 1),
                                  QString::fromUtf8(kMachineKinds[machine % std::size(kMachineKinds)]),
                                  QStringLiteral("ИН-%1").arg(100 + machine),
                                  QString::fromUtf8(kWorkshops[machine % std::size(kWorkshops)]), figures});
        // Only repairs and downtime are summed into the total.
        plant.total.repairs += figures.repairs;
        plant.total.downtime += figures.downtime;
    }
    for (int month = 1; month <= 12; ++month) {
        journal::Figures figures;
        // Monthly downtime is 40 to 129 hours: January 77, February 114.
        figures.downtime = 40 + (month * 37) % 90;
        // The month is zero-padded to two digits: "01.2026".
        plant.months.push_back({QStringLiteral("%1.2026").arg(month, 2, 10, QChar(u'0')), figures});
    }
    return plant;
}

// The callback given always returns true. A failed write prints its message, but its time is still
// returned.
double secondsToPdf(const journal::PagedDocument& document, const QString& path) {
    const auto start = Clock::now();
    const journal::PdfOutcome outcome = journal::writePdf(path, document, [](double) { return true; });
    if (outcome.end != journal::OutputEnd::Done)
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// With three values the middle one is taken; with an even count, the upper of the two middle ones.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Every run writes the same temporary file over the last one; the file is removed once all runs
// are done.
void timeDocument(const char* name, const journal::PagedDocument& document, int runs, double goal) {
    const QString path = QDir::temp().filePath("printing_bench.pdf");
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run)
        seconds.push_back(secondsToPdf(document, path));
    QFile::remove(path);
    const double taken = median(seconds);
    std::printf("%-36s %8.3f s   goal <= %5.1f s   %s\n", name, taken, goal, taken <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // The --pdf form needs the folder as the next argument; otherwise the first argument is read
    // as RUNS.
    if (arguments.size() > 2 && arguments[1] == "--pdf") {
        const QDir folder(arguments[2]);
        secondsToPdf(journal::RepairCardDocument(sampleCard()), folder.filePath("repair-card.pdf"));
        secondsToPdf(journal::PeriodJournalDocument(journal::periodLines(monthJournal(120), kDecember), kDecember),
                     folder.filePath("period-journal.pdf"));
        secondsToPdf(journal::ReliabilityReportDocument(samplePlant(), kDecember),
                     folder.filePath("reliability-report.pdf"));
        return 0;
    }
    // A RUNS that is zero, negative or not a number becomes 1.
    const int runs = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 3;
    for (const auto& [records, goal] : {std::pair{1000, 3.0}, std::pair{10000, 20.0}}) {
        // The lines are picked from the journal as the window does before the document is made.
        const journal::PeriodJournalDocument document(journal::periodLines(monthJournal(records), kDecember),
                                                      kDecember);
        // The name is kept in a QByteArray so its constData stays valid through the call.
        const QByteArray name = QStringLiteral("period journal, %1 records, to PDF").arg(records).toUtf8();
        timeDocument(name.constData(), document, runs, goal);
    }
    // The card is quick, so it gets at least five runs.
    timeDocument("repair card to PDF", journal::RepairCardDocument(sampleCard()), std::max(runs, 5), 0.3);
    return 0;
}
