/*
 * Finds controls of a window by object name and drives them with QTest mouse clicks or QAction
 * triggers. The grid helpers all go through the table view named DBGrid1 and read or click through
 * its model.
 */
#include "NamedControls.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace journal::testing {

void NamedControls::click(const QWidget* window, const char* button) {
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

void NamedControls::trigger(const QWidget* window, const char* action) {
    child<QAction>(window, action)->trigger();
}

void NamedControls::clickOrTrigger(const QWidget* window, const char* name) {
    // Only a push button of that name counts here; any other name goes to trigger, whose lookup
    // reports a missing control.
    if (window->findChild<QPushButton*>(QString::fromLatin1(name)) != nullptr)
        click(window, name);
    else
        trigger(window, name);
}

QTableView* NamedControls::grid(const QWidget* window) {
    return child<QTableView>(window, "DBGrid1");
}

int NamedControls::gridRows(const QWidget* window) {
    return grid(window)->model()->rowCount();
}

QString NamedControls::gridText(const QWidget* window, int row, int column) {
    // An index outside the model gives an invalid QVariant, so an out-of-range row or column reads
    // as an empty string.
    return grid(window)->model()->index(row, column).data().toString();
}

void NamedControls::selectGridRow(const QWidget* window, int row) {
    QTableView* table = grid(window);
    // The click lands at the centre of column 1's cell in viewport coordinates, which selects that
    // row the way a user's click would.
    const QRect place = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, place.center());
}

} // namespace journal::testing
