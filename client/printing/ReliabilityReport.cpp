/*
 * Prints the reliability figures on A4 landscape. The machines' rows from machineRows become the
 * rows of a PagedTable, and the last one is emphasised when it is the total. Paginating takes the
 * first half of the progress, and paintPages is handed the rest from 0.5. Every page carries the
 * title. The pages past the table each render one chart into the area under the title.
 */
#include "ReliabilityReport.h"

#include "DocumentFont.h"
#include "FiguresTableModel.h"
#include "PageFrame.h"
#include "PagedTable.h"
#include "ParetoFigures.h"
#include "ReliabilityCharts.h"

#include <QAbstractAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QLegend>
#include <QPagedPaintDevice>
#include <QPainter>
#include <memory>

namespace journal {
namespace {

// Columns 0 and 2 get share 2 and the others 1. The first three columns are text, aligned left;
// the figures are aligned right.
std::vector<TableColumn> machineColumns() {
    std::vector<TableColumn> columns;
    const QStringList titles = machineColumnTitles();
    for (qsizetype column = 0; column < titles.size(); ++column)
        // The machine's and its workshop's names take more room than the figures.
        columns.push_back(
            {titles[column], column == 0 || column == 2 ? 2.0 : 1.0, column < 3 ? Qt::AlignLeft : Qt::AlignRight});
    return columns;
}

// The charts' texts in the document's font, not the workstation's.
void useDocumentFont(QChart& chart) {
    // Each chart's title, legend and axes get fixed point sizes, so every chart prints alike.
    chart.setTitleFont(documentFont(12, true));
    chart.legend()->setFont(documentFont(8));
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsFont(documentFont(7));
        axis->setTitleFont(documentFont(8));
    }
}

// The local scene takes `made`, and destroying the scene on return deletes the chart with it. With
// no background, the chart prints straight onto the page. Resizing it to `place` lets the scene's
// rectangle from the origin map one to one onto `place`.
void renderChart(QPainter& painter, QChart* made, const QRectF& place) {
    QGraphicsScene scene;
    scene.addItem(made); // the scene owns it
    made->setBackgroundVisible(false);
    useDocumentFont(*made);
    made->resize(place.size());
    scene.render(&painter, place, QRectF(QPointF(), place.size()));
}

} // namespace

ReliabilityReportDocument::ReliabilityReportDocument(Reliability figures, const ReportPeriod& period)
    : fFigures(std::move(figures))
    , fPeriod(period) {}

QPageLayout ReliabilityReportDocument::pageLayout() const {
    return a4Layout(QPageLayout::Landscape);
}

QString ReliabilityReportDocument::title() const {
    return periodTitle(QStringLiteral("Надёжность оборудования"), fPeriod);
}

bool ReliabilityReportDocument::paint(QPagedPaintDevice& device, QPainter& painter,
                                      const DocumentProgress& progress) const {
    const QRectF area(QPointF(), pageLayout().paintRect(QPageLayout::Point).size());
    PagedTable table(machineColumns(), area.width(), 8);
    const FiguresRows rows = machineRows(fFigures);
    for (std::size_t row = 0; row < rows.rows.size(); ++row) {
        QStringList cells;
        for (const FiguresCell& cell : rows.rows[row])
            cells.append(cell.text);
        // Only the last row can be emphasised, and only when rows.totalLast says it is the total.
        table.addRow(cells, rows.totalLast && row + 1 == rows.rows.size());
    }
    const qreal height = area.height() - kFootHeight;
    // A tail of 0 keeps no room after the table, because nothing follows it on its last page.
    const auto pages = table.paginate(height - kTitleHeight, height, 0, progress, 0, 0.5);
    if (!pages)
        return false;
    const int tablePages = static_cast<int>(pages->size());
    // For example, 3 table pages give 5 pages: page 3 holds the Pareto chart and page 4 the
    // months' chart.
    const int count = tablePages + 2; // a page for each chart, so that their labels have room
    // Charts fill everything under the title, down to the foot's reserve.
    const QRectF chartPlace(0, kTitleHeight, area.width(), height - kTitleHeight);
    const auto paintPage = [&](int page) {
        paintTitle(painter, area.width(), title());
        if (page < tablePages)
            table.paint(painter, kTitleHeight, (*pages)[static_cast<std::size_t>(page)]);
        else if (page == tablePages)
            renderChart(painter, makeParetoChart(paretoBars(fFigures.machines), [](int) {}), chartPlace);
        else
            renderChart(painter, makeMonthChart(fFigures.months), chartPlace);
    };
    return paintPages(device, painter, area, count, progress, 0.5, paintPage);
}

} // namespace journal
