#pragma once

#include "PagedDocument.h"
#include "ReportPeriod.h"

#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace journal {

inline constexpr qreal kTitleHeight = 32;
inline constexpr qreal kFootHeight = 18;

// «<what> за период с 01.12.2026 по 31.12.2026», the dates in the regional format.
QString periodTitle(const QString& what, const ReportPeriod& period);

// The title centred on top of the page's area.
void paintTitle(QPainter& painter, qreal width, const QString& title);

// Paints `pages` pages of `area` one after another: `paintPage` paints one's body, then «Лист N из M» goes at its
// foot. Hears `progress` from `from` to 1 between pages; false when it stopped.
bool paintPages(QPagedPaintDevice& device, QPainter& painter, const QRectF& area, int pages,
                const DocumentProgress& progress, double from, const std::function<void(int page)>& paintPage);

} // namespace journal
