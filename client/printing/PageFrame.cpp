/*
 * Frames report pages: a period title, a centred page title, and a loop that paints each page's
 * body, then its footer, reporting progress between pages.
 */
#include "PageFrame.h"

#include "DocumentFont.h"
#include "RegionalFormats.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace journal {

QString periodTitle(const QString& what, const ReportPeriod& period) {
    return QStringLiteral("%1 за период с %2 по %3")
        .arg(what, RegionalFormats::dateText(period.from), RegionalFormats::dateText(period.to));
}

void paintTitle(QPainter& painter, qreal width, const QString& title) {
    painter.setFont(documentFont(14, true));
    painter.drawText(QRectF(0, 0, width, kTitleHeight), Qt::AlignHCenter | Qt::AlignTop, title);
}

bool paintPages(QPagedPaintDevice& device, QPainter& painter, const QRectF& area, int pages,
                const DocumentProgress& progress, double from, const std::function<void(int page)>& paintPage) {
    for (int page = 0; page < pages; ++page) {
        // Progress spreads the span left after `from` evenly: from 0.2 over 4 pages it reports
        // 0.2, 0.4, 0.6 and 0.8 before each page.
        if (!progress(from + (1 - from) * page / pages))
            return false;
        // The device already holds the first page, so only later pages open a new one.
        if (page > 0)
            device.newPage();
        paintPage(page);
        // Set after paintPage, which may have changed the painter's font.
        painter.setFont(documentFont(9));
        painter.drawText(QRectF(area.left(), area.bottom() - kFootHeight, area.width(), kFootHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Лист %1 из %2").arg(page + 1).arg(pages));
    }
    return progress(1);
}

} // namespace journal
