#pragma once

#include "RecordTable.h"
#include "ReliabilityFigures.h"
#include "ReportPeriod.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class ReliabilityWindow;
} // namespace Ui
namespace journal {
class DataSource;
class ReliabilityReportDocument;
class FiguresSortModel;
class FiguresTableModel;
} // namespace journal
class QTableView;

// The machines' reliability over a period, as the server computes it: tables by machine, workshop and month,
// a Pareto chart of downtime and downtime per month, and the journal records behind a chosen machine's figures.
// Modeless; a failed exchange here is a message, never the end of the program.
class ReliabilityWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReliabilityWindow)
public:
    // `journal` is the journal window's table, whose records explain a machine's downtime.
    ReliabilityWindow(QWidget* mainWindow, const journal::RecordTable& journal);
    ~ReliabilityWindow() override;

    // Asks for the figures of the period in the date pickers.
    void askFigures();
    // Shows the figures the server answered for a period.
    void showFigures(journal::Reliability figures, const journal::ReportPeriod& period);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Tab {
        journal::FiguresTableModel* model;
        journal::FiguresSortModel* sorted;
    };
    Tab setUpTable(QTableView* table, const QStringList& titles);
    void setUpRecords();
    void choosePeriod(const journal::ReportPeriod& period);
    void showCharts();
    void machineRowChosen(const QModelIndex& current);
    void paretoBarClicked(int bar);
    void showMachineRecords(std::size_t machine);
    // The figures shown, on paper.
    journal::ReportPeriod reportPeriod() const;
    journal::ReliabilityReportDocument report() const;
    QString reportFileName() const;

    std::unique_ptr<Ui::ReliabilityWindow> ui;
    const journal::RecordTable& fJournal;
    Tab fMachines;
    Tab fWorkshops;
    Tab fMonths;
    // The figures shown and the period they are of.
    std::optional<journal::Reliability> fFigures;
    journal::ReportPeriod fShownPeriod;
    std::vector<QString> fParetoMachineIds; // by bar
    journal::RecordTable fRecords;
    // Declared after the table it observes, so it lets go of the table first.
    std::unique_ptr<journal::DataSource> fRecordsSource;
};
