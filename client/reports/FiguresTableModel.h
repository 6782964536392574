#pragma once

#include "ReliabilityFigures.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace journal {

// A cell as shown and as sorted: a number sorts by its value, a title by its text; an undefined figure has no
// order and sorts before every number.
struct FiguresCell {
    QString text;
    QVariant order;
};
using FiguresRow = std::vector<FiguresCell>;

// The rows of one tab, in the order of the answer's list; with a total, it is the last row.
struct FiguresRows {
    std::vector<FiguresRow> rows;
    bool totalLast = false;
};

QStringList machineColumnTitles();
QStringList workshopColumnTitles();
QStringList monthColumnTitles();

// Row i of the machines is machines[i] of the answer, then «Итого» with the plant's total.
FiguresRows machineRows(const Reliability& reliability);
FiguresRows workshopRows(const Reliability& reliability);
FiguresRows monthRows(const Reliability& reliability);

// One tab's table, read-only.
class FiguresTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kOrderRole = Qt::UserRole;

    FiguresTableModel(QStringList titles, QObject* parent);

    void setRows(FiguresRows rows);
    bool isTotal(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList fTitles;
    FiguresRows fRows;
};

// Sorts a figures table by a clicked title: numbers as numbers, titles in the regional order, the total row last
// in either direction.
class FiguresSortModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FiguresSortModel(FiguresTableModel* source, QObject* parent);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    FiguresTableModel* fSource;
};

} // namespace journal
