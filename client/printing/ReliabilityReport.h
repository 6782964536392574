#pragma once

#include "PagedDocument.h"
#include "ReliabilityFigures.h"
#include "ReportPeriod.h"

namespace journal {

// The reliability window on paper, A4 landscape: the machines' table (with «Итого») over as many pages as it
// takes, then the Pareto chart and downtime per month, each on a page of its own; the period in the title.
class ReliabilityReportDocument final : public PagedDocument {
public:
    ReliabilityReportDocument(Reliability figures, const ReportPeriod& period);

    QPageLayout pageLayout() const override;
    QString title() const override;
    bool paint(QPagedPaintDevice& device, QPainter& painter, const DocumentProgress& progress) const override;

private:
    Reliability fFigures;
    ReportPeriod fPeriod;
};

} // namespace journal
