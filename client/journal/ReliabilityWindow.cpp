/*
 * A modeless window that asks the server for reliability figures over the period in its date
 * pickers and spreads the answer over three sortable tables, a Pareto chart and a month chart.
 * askFigures is the one way to the server. It runs on each non-spontaneous showing, on the Ask
 * button, and after a quick-period button moves the pickers. An answer goes to showFigures, which
 * stores the figures with their period, refills the tables, empties the record list and rebuilds
 * both charts. Choosing a machine row, or clicking a Pareto bar that chooses that row, copies that
 * machine's journal records for the shown period into a private table under the lower grid. Print
 * and PDF use the stored figures, or an empty set with the pickers' period before any figures
 * came.
 */
#include "ReliabilityWindow.h"

#include "Accessibility.h"
#include "DataSource.h"
#include "FiguresTableModel.h"
#include "MachineRecords.h"
#include "PaperOutput.h"
#include "ParetoFigures.h"
#include "RegionalFormats.h"
#include "ReliabilityCharts.h"
#include "ReliabilityReport.h"
#include "ReliabilityRequest.h"
#include "ui_ReliabilityWindow.h"

#include <QChart>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QShowEvent>
#include <algorithm>

namespace {

// Each entry gives the table field, the grid title and the column width in that order. The static
// vector is built once, on the first call.
const std::vector<journal::GridColumn>& recordColumns() {
    static const std::vector<journal::GridColumn> columns = {
        {QStringLiteral("Id"), QStringLiteral("№"), 50},
        {QStringLiteral("TimeStart"), QStringLiteral("Начало ремонта"), 130},
        {QStringLiteral("TimeFinish"), QStringLiteral("Конец ремонта"), 130},
        {QStringLiteral("Description"), QStringLiteral("Описание"), 380},
        {QStringLiteral("Repairman"), QStringLiteral("Ремонтники"), 330},
    };
    return columns;
}

// The new chart is installed before the old one is deleted, so the view never holds a freed chart.
void replaceChart(QChartView* view, QChart* chart) {
    QChart* previous = view->chart();
    view->setChart(chart);
    delete previous; // the view lets go of it without deleting it
}

} // namespace

ReliabilityWindow::ReliabilityWindow(QWidget* mainWindow, const journal::RecordTable& journal)
    : QWidget(mainWindow, Qt::Window)
    , ui(std::make_unique<Ui::ReliabilityWindow>())
    , fJournal(journal)
    , fRecords(journal::makeServiceTable()) {
    ui->setupUi(this);
    // Stays stopped until askFigures runs it around a request.
    ui->ActivityIndicator1->stop();
    for (QDateEdit* picker : {ui->FromDate, ui->ToDate})
        picker->setDisplayFormat(journal::RegionalFormats::dateFormat());
    // Starts on the same period as PeriodDialog, taken from today's date when the window is built.
    const journal::ReportPeriod current = journal::currentMonthSoFar(QDate::currentDate());
    ui->FromDate->setDate(current.from);
    ui->ToDate->setDate(current.to);

    fMachines = setUpTable(ui->MachinesTable, journal::machineColumnTitles());
    fWorkshops = setUpTable(ui->WorkshopsTable, journal::workshopColumnTitles());
    fMonths = setUpTable(ui->MonthsTable, journal::monthColumnTitles());
    setUpRecords();
    // Asks for 520 and 200 for the two panes; the splitter shares its real size between them in
    // that proportion.
    ui->Splitter->setSizes({520, 200});
    // Draws charts from empty figures so both views hold built charts and fParetoMachineIds
    // matches them before any answer.
    showCharts();

    connect(ui->AskButton, &QPushButton::clicked, this, &ReliabilityWindow::askFigures);
    // Today is read at each click, not at construction, so a window left open across midnight
    // counts from the new day. The buttons pass 1, 3 and 12 months.
    const auto periodButton = [this](QPushButton* button, int months) {
        connect(button, &QPushButton::clicked, this,
                [this, months] { choosePeriod(journal::lastMonths(QDate::currentDate(), months)); });
    };
    periodButton(ui->LastMonthButton, 1);
    periodButton(ui->LastQuarterButton, 3);
    periodButton(ui->LastYearButton, 12);
    // The document is built on each click from whatever figures are stored at that moment.
    connect(ui->PrintButton, &QPushButton::clicked, this,
            [this] { journal::previewDocument(this, report(), reportFileName()); });
    connect(ui->SavePdfButton, &QPushButton::clicked, this,
            [this] { journal::saveDocumentAs(this, report(), reportFileName()); });
    // Fires only when the current row changes, so clicking the row already chosen does not copy
    // its records again.
    connect(ui->MachinesTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ReliabilityWindow::machineRowChosen);
    journal::nameControlsForAccessibility(this);
    // Laid out now, not at the first showing, so that its controls have their sizes while hidden too.
    layout()->activate();
}

ReliabilityWindow::~ReliabilityWindow() = default;

// The view shows the sort proxy, while rows are set on the source model. The returned pair keeps
// both so indices can be mapped between them. Both models are children of this window.
ReliabilityWindow::Tab ReliabilityWindow::setUpTable(QTableView* table, const QStringList& titles) {
    auto* model = new journal::FiguresTableModel(titles, this);
    auto* sorted = new journal::FiguresSortModel(model, this);
    table->setModel(sorted);
    // Unsorted until a title is clicked: the server's order first.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    return {model, sorted};
}

// The table is opened before the DataSource is built over it. The column widths are then read back
// from the source, one per column.
void ReliabilityWindow::setUpRecords() {
    fRecords.open();
    fRecordsSource = std::make_unique<journal::DataSource>(fRecords, recordColumns(), nullptr);
    ui->RecordsTable->setModel(fRecordsSource.get());
    for (int column = 0; column < fRecordsSource->columnCount(); ++column)
        ui->RecordsTable->setColumnWidth(column, fRecordsSource->columnWidth(column));
    ui->RecordsTable->horizontalHeader()->setStretchLastSection(true);
    ui->RecordsTable->verticalHeader()->hide();
}

void ReliabilityWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each opening shows fresh figures; a window brought back from the task bar keeps its own.
    if (!event->spontaneous())
        askFigures();
}

void ReliabilityWindow::choosePeriod(const journal::ReportPeriod& period) {
    ui->FromDate->setDate(period.from);
    ui->ToDate->setDate(period.to);
    askFigures();
}

// askReliability returns its answer directly, so the indicator only spans the call. When it
// returns nothing, the figures and period already shown stay as they were.
void ReliabilityWindow::askFigures() {
    const journal::ReportPeriod period{ui->FromDate->date(), ui->ToDate->date()};
    ui->ActivityIndicator1->start();
    std::optional<journal::Reliability> figures = journal::askReliability(period);
    ui->ActivityIndicator1->stop();
    if (figures)
        showFigures(std::move(*figures), period);
}

// The label uses the from and to texts the answer carries, not the pickers. The hours use the
// system locale with two decimals, so 12.5 shows as "12,50" where the comma is the decimal mark.
void ReliabilityWindow::showFigures(journal::Reliability figures, const journal::ReportPeriod& period) {
    fShownPeriod = period;
    fFigures = std::move(figures);
    ui->PeriodHoursLabel->setText(
        QStringLiteral("Показатели за %1 — %2, %3 ч")
            .arg(fFigures->from, fFigures->to, QLocale::system().toString(fFigures->hours, 'f', 2)));
    fMachines.model->setRows(journal::machineRows(*fFigures));
    fWorkshops.model->setRows(journal::workshopRows(*fFigures));
    fMonths.model->setRows(journal::monthRows(*fFigures));
    // Records listed for a machine belonged to the figures just replaced, so they are cleared.
    fRecords.emptyTable();
    showCharts();
}

// fParetoMachineIds is rebuilt in bar order, so a bar index passed to paretoBarClicked indexes it
// directly. It is filled before the new chart, which carries the click callback, is installed.
void ReliabilityWindow::showCharts() {
    const journal::Reliability none;
    const journal::Reliability& shown = fFigures ? *fFigures : none;
    const std::vector<journal::ParetoBar> bars = journal::paretoBars(shown.machines);
    fParetoMachineIds.clear();
    std::ranges::transform(bars, std::back_inserter(fParetoMachineIds),
                           [](const journal::ParetoBar& bar) { return bar.machineId; });
    replaceChart(ui->ParetoChart, journal::makeParetoChart(bars, [this](int bar) { paretoBarClicked(bar); }));
    replaceChart(ui->MonthChart, journal::makeMonthChart(shown.months));
}

// Before any figures came, the paper shows the pickers' period with none.
journal::ReportPeriod ReliabilityWindow::reportPeriod() const {
    return fFigures ? fShownPeriod : journal::ReportPeriod{ui->FromDate->date(), ui->ToDate->date()};
}

journal::ReliabilityReportDocument ReliabilityWindow::report() const {
    return {fFigures.value_or(journal::Reliability()), reportPeriod()};
}

// Both ends use ISO dates, giving reliability-<from>-<to>.pdf for whichever period reportPeriod
// picks.
QString ReliabilityWindow::reportFileName() const {
    const journal::ReportPeriod period = reportPeriod();
    return QStringLiteral("reliability-%1-%2.pdf")
        .arg(period.from.toString(Qt::ISODate), period.to.toString(Qt::ISODate));
}

// The view's row is mapped through the proxy because the table may be sorted. The source row is
// then used as an index into fFigures->machines, so machineRows must keep that order. A row past
// the end is ignored.
void ReliabilityWindow::machineRowChosen(const QModelIndex& current) {
    if (!current.isValid() || !fFigures)
        return;
    const auto row = static_cast<std::size_t>(fMachines.sorted->mapToSource(current).row());
    if (row < fFigures->machines.size())
        showMachineRecords(row);
}

// A bar outside fParetoMachineIds, or one before any figures came, does nothing.
void ReliabilityWindow::paretoBarClicked(int bar) {
    // «Прочие» stands for no one machine.
    if (!fFigures || bar < 0 || static_cast<std::size_t>(bar) >= fParetoMachineIds.size() ||
        fParetoMachineIds[static_cast<std::size_t>(bar)].isEmpty())
        return;
    const auto& machines = fFigures->machines;
    const auto found =
        std::ranges::find(machines, fParetoMachineIds[static_cast<std::size_t>(bar)], &journal::MachineFigures::id);
    if (found == machines.end())
        return;
    // The position in machines is the source row. setCurrentIndex on the proxy index raises
    // currentRowChanged, which reaches machineRowChosen.
    const int row = static_cast<int>(found - machines.begin());
    // Choosing the row lists its records.
    ui->MachinesTable->setCurrentIndex(fMachines.sorted->mapFromSource(fMachines.model->index(row, 0)));
}

// Filters the main window's journal by name and workshop over fShownPeriod, the period of the
// shown figures, not the pickers. The label then counts the rows copied.
void ReliabilityWindow::showMachineRecords(std::size_t machine) {
    const journal::MachineFigures& chosen = fFigures->machines[machine];
    journal::copyMachineRecords(fJournal, {chosen.name, chosen.workshop}, fShownPeriod, fRecords);
    ui->RecordsLabel->setText(QStringLiteral("Ремонты за период: %1, инв. № %2, %3 — записей журнала: %4")
                                  .arg(chosen.name, chosen.inventory, chosen.workshop)
                                  .arg(fRecords.rowCount()));
}
