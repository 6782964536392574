#pragma once

#include "PagedDocument.h"
#include "RecordTable.h"
#include "ReportPeriod.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace journal {

// One journal record as the period journal prints it: the grid's columns, then its duration.
struct JournalLine {
    QStringList cells;
    std::optional<double> hours; // none while the repair is not finished or a time does not read
};

// The records of the journal whose repair started within the period, in the journal's order.
std::vector<JournalLine> periodLines(const RecordTable& journal, const ReportPeriod& period);

// «Журнал ремонта оборудования за период с … по …»: a table on A4 landscape, its totals after the last row.
class PeriodJournalDocument final : public PagedDocument {
public:
    PeriodJournalDocument(std::vector<JournalLine> lines, const ReportPeriod& period);

    QPageLayout pageLayout() const override;
    QString title() const override;
    bool paint(QPagedPaintDevice& device, QPainter& painter, const DocumentProgress& progress) const override;

private:
    std::vector<JournalLine> fLines;
    ReportPeriod fPeriod;
};

} // namespace journal
