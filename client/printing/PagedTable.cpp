/*
 * Lays out a table of wrapped text over pages and paints it one page at a time. The constructor
 * divides the given width among the columns by their shares and measures the header row once.
 * addRow stores each row with height 0. paginate must run before paint: it measures every row,
 * stores the height and groups rows into TablePage ranges. paint then draws the header and one
 * range of rows using those stored heights.
 */
#include "PagedTable.h"

#include "DocumentFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace journal {
namespace {

// Gap in points between a cell's border and its text on every side; measure adds it twice to the
// height, and takes it twice off the width it wraps in.
constexpr qreal kPadding = 2.5;
// measure and paintRow share these flags, so the height measured for a cell matches the text as it
// is drawn.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignTop;
// With row % 250 == 0, progress is heard at rows 0, 250, 500 and so on.
constexpr int kMeasureStep = 250; // rows between two reports of progress

} // namespace

PagedTable::PagedTable(std::vector<TableColumn> columns, qreal width, int fontSize)
    : fColumns(std::move(columns))
    , fFont(documentFont(fontSize))
    , fBold(documentFont(fontSize, true)) {
    // Widths are proportional to the shares: shares 1, 1 and 2 over 400 points give 100, 100 and
    // 200.
    const qreal shares = std::accumulate(fColumns.begin(), fColumns.end(), 0.0,
                                         [](qreal sum, const TableColumn& column) { return sum + column.share; });
    for (const TableColumn& column : fColumns) {
        fWidths.push_back(width * column.share / shares);
        fTitles.append(column.title);
    }
    // The header repeats on every page, so paginate takes this height off each page's room.
    fHeaderHeight = measure(fTitles, fBold);
}

// The row's height stays 0 until paginate measures it, so paint before paginate would stack the
// rows at no height.
void PagedTable::addRow(QStringList cells, bool emphasised) {
    fRows.push_back({std::move(cells), emphasised, 0});
}

// Gives the height of the row: its tallest wrapped cell, but at least one line, plus the padding
// above and below.
qreal PagedTable::measure(const QStringList& cells, const QFont& font) const {
    const QFontMetricsF metrics(font);
    // Starting at one line gives a row whose cells are all empty the height of one line plus 5
    // points.
    qreal tallest = metrics.height();
    // Cells beyond the columns are not shown, so they take no room.
    const qsizetype shown = std::min(cells.size(), static_cast<qsizetype>(fWidths.size()));
    for (qsizetype column = 0; column < shown; ++column) {
        const qreal room = fWidths[static_cast<std::size_t>(column)] - 2 * kPadding;
        const QString& text = cells[column];
        // Most cells fit on one line: measuring their advance is far cheaper than wrapping them.
        if (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= room)
            continue;
        // The very tall rectangle leaves the height unbounded, so the bounding rectangle's height
        // is the height of all the wrapped lines.
        tallest = std::max(tallest, metrics.boundingRect(QRectF(0, 0, room, 1e6), kTextFlags, text).height());
    }
    return tallest + 2 * kPadding;
}

std::optional<std::vector<TablePage>> PagedTable::paginate(qreal firstHeight, qreal height, qreal tail,
                                                           const DocumentProgress& progress, double from, double to) {
    // Starts with one empty page, so a table without rows still gives one page that holds only the
    // header.
    std::vector<TablePage> pages{{0, 0}};
    qreal room = firstHeight - fHeaderHeight;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        // Maps the row index linearly into [from, to]: from 0, to 0.5 and 1000 rows report 0.125
        // at row 250.
        if (row % kMeasureStep == 0 && !progress(from + (to - from) * row / rows))
            return std::nullopt;
        Row& shown = fRows[static_cast<std::size_t>(row)];
        // A row taller than a whole page is clipped at the page's foot rather than lost.
        shown.height = std::min(measure(shown.cells, shown.emphasised ? fBold : fFont), height - fHeaderHeight);
        // A row moves to a new page only when the current page already holds a row. This keeps
        // every page non-empty. On later pages the capped height always fits.
        if (shown.height > room && pages.back().end > pages.back().first) {
            pages.push_back({row, row});
            room = height - fHeaderHeight;
        }
        room -= shown.height;
        pages.back().end = row + 1;
    }
    // When fewer than `tail` points are left after the last row, an empty range is added. That
    // page paints only the header, with the tail below it. For example, 30 points left with a tail
    // of 40 gives one more page.
    if (tail > room)
        pages.push_back({rows, rows});
    return pages;
}

qreal PagedTable::paint(QPainter& painter, qreal top, const TablePage& page) const {
    // save and restore hand the pen, brush and font back to the caller as they were. The header is
    // filled grey; the rows have no fill.
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    painter.setBrush(QColor(235, 235, 235));
    top = paintRow(painter, top, fTitles, fHeaderHeight, fBold);
    painter.setBrush(Qt::NoBrush);
    for (int row = page.first; row < page.end; ++row) {
        const Row& shown = fRows[static_cast<std::size_t>(row)];
        top = paintRow(painter, top, shown.cells, shown.height, shown.emphasised ? fBold : fFont);
    }
    painter.restore();
    return top;
}

// Draws the column boxes from left to right, each with its text inset by the padding. Cells past
// the last column are not drawn, and a missing cell leaves its box empty. Gives top + height, so
// calls stack downward.
qreal PagedTable::paintRow(QPainter& painter, qreal top, const QStringList& cells, qreal height,
                           const QFont& font) const {
    painter.setFont(font);
    qreal left = 0;
    for (std::size_t column = 0; column < fWidths.size(); ++column) {
        const QRectF cell(left, top, fWidths[column], height);
        painter.drawRect(cell);
        if (static_cast<qsizetype>(column) < cells.size())
            painter.drawText(cell.adjusted(kPadding, kPadding, -kPadding, -kPadding),
                             kTextFlags | static_cast<int>(fColumns[column].alignment),
                             cells[static_cast<qsizetype>(column)]);
        left += fWidths[column];
    }
    return top + height;
}

} // namespace journal
