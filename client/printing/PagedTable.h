#pragma once

#include "PagedDocument.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QPainter;

namespace journal {

struct TableColumn {
    QString title;
    qreal share = 1; // of the table's width
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Rows [first, end) of a table on one page.
struct TablePage {
    int first = 0;
    int end = 0;
};

// A table on paper: every row as tall as its longest wrapped cell, the header row on top of every page, and no
// row split between pages.
class PagedTable final {
public:
    PagedTable(std::vector<TableColumn> columns, qreal width, int fontSize);

    void reserve(int rows) { fRows.reserve(static_cast<std::size_t>(rows)); }
    void addRow(QStringList cells, bool emphasised = false);
    int rowCount() const { return static_cast<int>(fRows.size()); }

    // Lays the rows out on pages whose first has `firstHeight` points for the table and the rest `height`, keeping
    // `tail` points free after the last row. Hears `progress` from `from` to `to`; none when it stopped.
    std::optional<std::vector<TablePage>> paginate(qreal firstHeight, qreal height, qreal tail,
                                                   const DocumentProgress& progress, double from, double to);
    // Paints the header and the page's rows from `top` down; gives the bottom of the last row.
    qreal paint(QPainter& painter, qreal top, const TablePage& page) const;

private:
    struct Row {
        QStringList cells;
        bool emphasised = false;
        qreal height = 0;
    };
    qreal measure(const QStringList& cells, const QFont& font) const;
    qreal paintRow(QPainter& painter, qreal top, const QStringList& cells, qreal height, const QFont& font) const;

    std::vector<TableColumn> fColumns;
    std::vector<qreal> fWidths;
    QFont fFont;
    QFont fBold;
    QStringList fTitles;
    qreal fHeaderHeight = 0;
    std::vector<Row> fRows;
};

} // namespace journal
