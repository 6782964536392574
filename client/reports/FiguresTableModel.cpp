/*
 * Turns reliability figures into rows of cells for the three tabs and their printout. Each
 * FiguresCell carries its shown text and a value to sort by. machineRows, workshopRows and
 * monthRows each build the row text for one tab, and the matching title function gives the same
 * column order. FiguresTableModel serves the text, the sort value and the alignment by role.
 * FiguresSortModel sorts by the sort value and keeps a total row at the bottom.
 */
#include "FiguresTableModel.h"

#include <QLocale>

namespace journal {
namespace {

// Shown for a figure that has no value. data also aligns it right, beside the numbers.
const QString kUndefined = QStringLiteral("—");

FiguresCell textCell(const QString& text) {
    return {text, text};
}

// The text follows the locale, but the int sorts numerically, so 10 follows 9.
FiguresCell countCell(int value) {
    return {QLocale::system().toString(value), value};
}

FiguresCell hoursCell(double value) {
    return {QLocale::system().toString(value, 'f', 2), value};
}

// A missing figure gets an invalid sort value, which lessThan puts before every valid one.
FiguresCell figureCell(const std::optional<double>& value) {
    return value ? hoursCell(*value) : FiguresCell{kUndefined, QVariant()};
}

// Ремонтов, Не закончено, Простой and the three figures: the columns every tab ends with.
void appendFigures(FiguresRow& row, const Figures& figures) {
    // The order matches the six titles that withFigureTitles appends.
    row.push_back(countCell(figures.repairs));
    row.push_back(countCell(figures.unfinished));
    row.push_back(hoursCell(figures.downtime));
    row.push_back(figureCell(figures.mttr));
    row.push_back(figureCell(figures.mtbf));
    row.push_back(figureCell(figures.availability));
}

QStringList withFigureTitles(QStringList titles) {
    return titles << QStringLiteral("Ремонтов") << QStringLiteral("Не закончено") << QStringLiteral("Простой, ч")
                  << QStringLiteral("Среднее время ремонта (MTTR), ч")
                  << QStringLiteral("Средняя наработка на отказ (MTBF), ч")
                  << QStringLiteral("Коэффициент готовности, %");
}

bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
}

} // namespace

QStringList machineColumnTitles() {
    return withFigureTitles({QStringLiteral("Оборудование"), QStringLiteral("Инв. номер"), QStringLiteral("Цех")});
}

QStringList workshopColumnTitles() {
    return withFigureTitles({QStringLiteral("Цех"), QStringLiteral("Единиц оборудования")});
}

QStringList monthColumnTitles() {
    return withFigureTitles({QStringLiteral("Месяц")});
}

FiguresRows machineRows(const Reliability& reliability) {
    // The machines' table ends with its total row, so one extra row is reserved for it.
    FiguresRows rows{{}, true};
    rows.rows.reserve(reliability.machines.size() + 1);
    for (const MachineFigures& machine : reliability.machines) {
        FiguresRow& row = rows.rows.emplace_back(
            FiguresRow{textCell(machine.name), textCell(machine.inventory), textCell(machine.workshop)});
        appendFigures(row, machine.figures);
    }
    // The total's inventory and workshop cells are default-constructed: empty text and an invalid
    // sort value.
    FiguresRow& total = rows.rows.emplace_back(FiguresRow{textCell(QStringLiteral("Итого")), {}, {}});
    appendFigures(total, reliability.total);
    return rows;
}

FiguresRows workshopRows(const Reliability& reliability) {
    FiguresRows rows;
    for (const WorkshopFigures& workshop : reliability.workshops) {
        FiguresRow& row = rows.rows.emplace_back(FiguresRow{textCell(workshop.name), countCell(workshop.units)});
        appendFigures(row, workshop.figures);
    }
    return rows;
}

FiguresRows monthRows(const Reliability& reliability) {
    FiguresRows rows;
    for (const MonthFigures& month : reliability.months) {
        // MM.yyyy sorts by time as yyyyMM.
        const QString order = month.month.mid(3) + month.month.left(2);
        // A string in yyyyMM order puts December of one year before January of the next.
        FiguresRow& row = rows.rows.emplace_back(FiguresRow{{month.month, order}});
        appendFigures(row, month.figures);
    }
    return rows;
}

FiguresTableModel::FiguresTableModel(QStringList titles, QObject* parent)
    : QAbstractTableModel(parent)
    , fTitles(std::move(titles)) {}

void FiguresTableModel::setRows(FiguresRows rows) {
    // The reset makes views query every row and column again.
    beginResetModel();
    fRows = std::move(rows);
    endResetModel();
}

bool FiguresTableModel::isTotal(int row) const {
    // True only for the last row, and only when the rows end with a total.
    return fRows.totalLast && row == rowCount() - 1;
}

int FiguresTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.rows.size());
}

int FiguresTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fTitles.size());
}

QVariant FiguresTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const FiguresCell& cell =
        fRows.rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case kOrderRole:
        return cell.order;
    case Qt::TextAlignmentRole:
        // Numbers and dashes align right, so undefined figures line up in their number columns.
        return isNumber(cell.order) || cell.text == kUndefined ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FiguresTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= fTitles.size())
        return {};
    return fTitles[section];
}

FiguresSortModel::FiguresSortModel(FiguresTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent)
    , fSource(source) {
    setSourceModel(source);
    // Sorting reads the sort values, not the display text, so figures compare as numbers.
    setSortRole(FiguresTableModel::kOrderRole);
}

bool FiguresSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Qt asks right < left for a descending order: the total is "greatest" then, "least" otherwise.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    // The total compares as greatest when ascending and least when descending, so it stays last in
    // either order.
    if (fSource->isTotal(left.row()))
        return descending;
    if (fSource->isTotal(right.row()))
        return !descending;
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Int counts and double hours both compare as doubles.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() < b.toDouble();
    // An invalid value sorts before a valid one, and two invalid values are equal.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    // Text cells compare by the locale's collation.
    return a.toString().localeAwareCompare(b.toString()) < 0;
}

} // namespace journal
