// The reliability window from an answer's bytes to its tables and both charts shown: 1,000 machines and 12 months,
// the answer read, the window filled, the machines table, the Pareto chart and the monthly chart each painted.
// Prints the median of RUNS (default 9) beside its goal.
//
//   QT_QPA_PLATFORM=offscreen build/ci/bench/client/reliability_window_bench [RUNS]
//
// With --screenshot, a plausible plant's year (40 machines) in the window instead, saved as PNGs: the machines tab
// with a machine's records, the Pareto chart and the months. Given an answer's file too, that answer, as the figures
// of the last 12 months up to today (a server's answer for «Последний год»).
//
//   xvfb-run -a build/ci/bench/client/reliability_window_bench --screenshot /tmp/reliability [ANSWER-FILE]
#include "AnswerValue.h"
#include "JsonDocument.h"
#include "ProgramLook.h"
#include "RecordTable.h"
#include "ReliabilityFigures.h"
#include "ReliabilityWindow.h"
#include "SamplePlant.h"
#include "WireFormat.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using journal::Json;
using Clock = std::chrono::steady_clock;

using bench::kMachineKinds;
using bench::kWorkshops;

double rounded(double value) {
    return std::round(value * 100) / 100;
}

// Repairs, downtime and the figures that follow from them over `hours` of calendar time and `units` machines.
Json figures(int repairs, double downtime, double hours, int units) {
    const double uptime = hours * units - downtime;
    const auto perRepair = [&](double value) { return repairs > 0 ? Json(rounded(value / repairs)) : Json(nullptr); };
    return {{"repairs", repairs},
            {"unfinished", repairs > 3 ? 1 : 0},
            {"downtime", rounded(downtime)},
            {"mttr", perRepair(downtime)},
            {"mtbf", perRepair(uptime)},
            {"availability", units > 0 ? Json(rounded(uptime / (hours * units) * 100)) : Json(nullptr)}};
}

// An answer for a year of 2026: a few machines stand long, most little, some never (a Pareto-like spread).
std::string reliabilityAnswer(int machineCount) {
    constexpr double kYear = 365 * 24;
    Json machines = Json::array();
    double downtime = 0;
    int repairs = 0;
    for (int i = 0; i < machineCount; ++i) {
        const int repaired = i % 7 == 6 ? 0 : std::max(1, 14 - i / 3);
        const double stood = repaired == 0 ? 0 : 260.0 / std::pow(i + 1, 0.8) + repaired * 1.5;
        Json machine = {{"id", std::to_string(i + 1)},
                        {"name", std::string(kMachineKinds[i % 8]) + (i < 8 ? "" : " №" + std::to_string(i / 8 + 1))},
                        {"inventory", "ИН-" + std::to_string(1000 + i)},
                        {"workshop", kWorkshops[i % 4]}};
        machine.update(figures(repaired, stood, kYear, 1));
        machines.push_back(std::move(machine));
        downtime += stood;
        repairs += repaired;
    }
    Json workshops = Json::array();
    for (int w = 0; w < 4; ++w) {
        Json workshop = {{"id", std::to_string(w + 1)}, {"name", kWorkshops[w]}, {"units", machineCount / 4}};
        workshop.update(figures(repairs / 4, downtime / 4, kYear, machineCount / 4));
        workshops.push_back(std::move(workshop));
    }
    Json months = Json::array();
    for (int m = 1; m <= 12; ++m) {
        char month[8];
        std::snprintf(month, sizeof month, "%02d.2026", m);
        const double share = (1 + 0.4 * std::sin(m)) / 12;
        Json row = {{"month", month}};
        row.update(figures(static_cast<int>(repairs * share), downtime * share, kYear / 12, machineCount));
        months.push_back(std::move(row));
    }
    return journal::wireJson({{"period", {{"from", "01.01.2026"}, {"to", "31.12.2026"}, {"hours", kYear}}},
                              {"machines", std::move(machines)},
                              {"workshops", std::move(workshops)},
                              {"months", std::move(months)},
                              {"total", figures(repairs, downtime, kYear, machineCount)},
                              {"success", true}});
}

const journal::ReportPeriod kYear2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};

void showAnswer(ReliabilityWindow& window, const std::string& body) {
    window.showFigures(journal::readReliability(journal::parseAnswer(body)), kYear2026);
}

double showAndPaintMs(ReliabilityWindow& window, const std::string& body) {
    const auto start = Clock::now();
    showAnswer(window, body);
    // Each on its own tab, brought to the front and painted as the user would see it.
    auto* tabs = window.findChild<QTabWidget*>("Tabs");
    for (const char* view : {"MachinesTable", "ParetoChart", "MonthChart"}) {
        QWidget* shown = window.findChild<QWidget*>(view);
        tabs->setCurrentWidget(shown->parentWidget());
        QCoreApplication::processEvents();
        shown->grab();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The journal's records of the machine that stood longest, for the list under the table.
journal::RecordTable journalOfTheFirstMachine() {
    journal::RecordTable journal = journal::makeServiceTable();
    journal.open();
    const char* const records[][5] = {
        {"112", "14.02.2026 07:40:00", "15.02.2026 16:10:00", "Замена подшипников шпинделя", "Кузнецов А. И."},
        {"187", "03.06.2026 10:05:00", "03.06.2026 18:30:00", "Ремонт коробки подач, замена шестерни",
         "Фёдорова А. Н."},
        {"254", "21.11.2026 08:15:00", "null", "Течь гидросистемы, ожидание уплотнений",
         "Кузнецов А. И., Петров П. П."},
    };
    for (const auto& record : records) {
        journal.append();
        journal.setField(0, QString::fromUtf8(record[0]));
        journal.setField(1, QString::fromUtf8(kMachineKinds[0]));
        journal.setField(2, QString::fromUtf8(kWorkshops[0]));
        journal.setField(3, QString::fromUtf8(record[3]));
        journal.setField(4, QString::fromUtf8(record[4]));
        journal.setField(5, QString::fromUtf8(record[1]));
        journal.setField(6, QString::fromUtf8(record[2]));
        journal.post();
    }
    return journal;
}

int screenshot(const QString& prefix, const std::optional<std::string>& answer) {
    const journal::RecordTable journal = journalOfTheFirstMachine();
    ReliabilityWindow window(nullptr, journal);
    window.resize(1280, 800);
    window.show(); // asks the build's server; without one, a message on stderr
    const QDate today = QDate::currentDate();
    const journal::ReportPeriod period =
        answer ? journal::ReportPeriod{today.addYears(-1).addDays(1), today} : kYear2026;
    window.findChild<QDateEdit*>("FromDate")->setDate(period.from);
    window.findChild<QDateEdit*>("ToDate")->setDate(period.to);
    window.showFigures(journal::readReliability(journal::parseAnswer(answer ? *answer : reliabilityAnswer(40))),
                       period);
    auto* machines = window.findChild<QTableView*>("MachinesTable");
    machines->setCurrentIndex(machines->model()->index(0, 0));
    QCoreApplication::processEvents();
    window.grab().save(prefix + "-machines.png");
    window.findChild<QTabWidget*>("Tabs")->setCurrentIndex(3);
    QCoreApplication::processEvents();
    window.grab().save(prefix + "-pareto.png");
    window.findChild<QTabWidget*>("Tabs")->setCurrentIndex(4);
    QCoreApplication::processEvents();
    window.grab().save(prefix + "-months.png");
    std::printf("saved %s-machines.png, -pareto.png and -months.png\n", qUtf8Printable(prefix));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    journal::applyProgramLook(application);
    if (argc > 2 && std::string(argv[1]) == "--screenshot") {
        std::optional<std::string> answer;
        if (argc > 3) {
            std::ifstream file(argv[3], std::ios::binary);
            answer.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return screenshot(QString::fromLocal8Bit(argv[2]), answer);
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string body = reliabilityAnswer(1000);
    const journal::RecordTable journal = journal::makeServiceTable();
    ReliabilityWindow window(nullptr, journal);
    window.resize(1280, 800);
    window.show(); // asks the build's server; without one, a message on stderr
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(showAndPaintMs(window, body));
    std::ranges::sort(times);
    std::printf("reliability window, 1,000 machines and 12 months (%zu KB answer): answer to tables and both charts "
                "shown %.0f ms (median of %d), goal <= 1000 ms\n",
                body.size() / 1024, times[times.size() / 2], runs);
    return 0;
}
