/*
 * Prints the repair journal for a period. periodLines picks the records whose repair started in
 * the period and appends an hours column to each one. PeriodJournalDocument::paint feeds those
 * lines into a PagedTable and adds up the downtime. Paginating takes the first half of the
 * progress, and paintPages is handed the rest from 0.5. The title goes on the first page only, and
 * the totals go under the last row of the last page.
 */
#include "PeriodJournal.h"

#include "DocumentFont.h"
#include "MachineRecords.h"
#include "PageFrame.h"
#include "PagedTable.h"

#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

namespace journal {
namespace {

// The grid's fields, in its order.
constexpr const char* kFields[] = {"Id",        "MachineTitle", "WorkshopTitle", "Description",
                                   "Repairman", "TimeStart",    "TimeFinish"};

// The times have room for their date and time on one line.
std::vector<TableColumn> journalColumns() {
    // Eight columns: the seven fields, then the hours that periodLines appends last. The shares
    // add up to 11.3, so the number column gets 0.6/11.3 of the width.
    return {{QStringLiteral("№"), 0.6, Qt::AlignRight}, {QStringLiteral("Оборудование"), 1.6},
            {QStringLiteral("Цех (корпус)"), 1.3},      {QStringLiteral("Описание"), 2.7},
            {QStringLiteral("Ремонтники"), 1.6},        {QStringLiteral("Начало ремонта"), 1.45},
            {QStringLiteral("Конец ремонта"), 1.45},    {QStringLiteral("Часов"), 0.6, Qt::AlignRight}};
}

QString hoursText(double hours) {
    // Both each line's hours and the total use this format, two decimals in the system locale, so
    // they read alike.
    return QLocale::system().toString(hours, 'f', 2);
}

// Points kept free under the last row for the totals. paginate takes this as its tail, and it is
// also the height of the totals' text box.
constexpr qreal kTotalsHeight = 40;

} // namespace

std::vector<JournalLine> periodLines(const RecordTable& journal, const ReportPeriod& period) {
    // The field indexes are looked up once by name, not once per record.
    std::vector<int> fields;
    for (const char* field : kFields)
        fields.push_back(journal.fieldIndex(QLatin1String(field)));
    const int start = journal.fieldIndex(QStringLiteral("TimeStart"));
    const int finish = journal.fieldIndex(QStringLiteral("TimeFinish"));
    std::vector<JournalLine> lines;
    for (int row = 0; row < journal.rowCount(); ++row) {
        const std::optional<QDateTime> started = journalTime(journal.text(row, start));
        // Records whose start time does not read are left out. Both ends of the period are
        // inclusive and compared by date alone, so any time on the last day counts.
        if (!started || started->date() < period.from || started->date() > period.to)
            continue;
        JournalLine line;
        for (const int field : fields)
            line.cells.append(journal.text(row, field));
        const std::optional<QDateTime> finished = journalTime(journal.text(row, finish));
        // 90 minutes give 5400 seconds, which is 1.5 hours.
        if (finished)
            line.hours = static_cast<double>(started->secsTo(*finished)) / 3600;
        else
            line.cells[static_cast<qsizetype>(std::size(kFields)) - 1] = QStringLiteral("не закончен"); // not "null"
        // The test is whether hours are present, so a repair of 0 hours prints a number and only
        // missing hours print a dash.
        line.cells.append(line.hours ? hoursText(*line.hours) : QStringLiteral("—"));
        lines.push_back(std::move(line));
    }
    return lines;
}

PeriodJournalDocument::PeriodJournalDocument(std::vector<JournalLine> lines, const ReportPeriod& period)
    : fLines(std::move(lines))
    , fPeriod(period) {}

QPageLayout PeriodJournalDocument::pageLayout() const {
    return a4Layout(QPageLayout::Landscape);
}

QString PeriodJournalDocument::title() const {
    return periodTitle(QStringLiteral("Журнал ремонта оборудования"), fPeriod);
}

bool PeriodJournalDocument::paint(QPagedPaintDevice& device, QPainter& painter,
                                  const DocumentProgress& progress) const {
    // The rectangle sits at the origin, because the painter is already scaled to points from the
    // printable area's corner.
    const QRectF area(QPointF(), pageLayout().paintRect(QPageLayout::Point).size());
    PagedTable table(journalColumns(), area.width(), 8);
    table.reserve(static_cast<int>(fLines.size()));
    double downtime = 0;
    for (const JournalLine& line : fLines) {
        table.addRow(line.cells);
        // Lines without hours add nothing to the downtime.
        downtime += line.hours.value_or(0);
    }
    const qreal tableHeight = area.height() - kFootHeight;
    // Every page gives up kFootHeight, and the first page also gives up the title's height.
    const auto pages = table.paginate(tableHeight - kTitleHeight, tableHeight, kTotalsHeight, progress, 0, 0.5);
    if (!pages)
        return false;
    const int count = static_cast<int>(pages->size());
    // Paints page `page` of `count`, with the title only on page 0.
    const auto paintPage = [&](int page) {
        qreal top = 0;
        if (page == 0) {
            paintTitle(painter, area.width(), title());
            top = kTitleHeight;
        }
        top = table.paint(painter, top, (*pages)[static_cast<std::size_t>(page)]);
        // The tail passed to paginate keeps at least kTotalsHeight free below the last row, so the
        // totals, 8 points lower, fit on this page.
        if (page == count - 1) {
            painter.setFont(documentFont(10, true));
            painter.drawText(
                QRectF(0, top + 8, area.width(), kTotalsHeight - 8), Qt::AlignLeft | Qt::AlignTop,
                QStringLiteral("Итого: записей — %1, простой — %2 ч")
                    .arg(QLocale::system().toString(static_cast<qlonglong>(fLines.size())), hoursText(downtime)));
        }
    };
    return paintPages(device, painter, area, count, progress, 0.5, paintPage);
}

} // namespace journal
