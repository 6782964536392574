#pragma once

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

class QTableView;

namespace journal::testing {

// Finds and drives the controls of the program's windows by the object names their forms give them. Window
// fixtures derive from it, so their tests call these by their short names.
class NamedControls {
public:
    // The test fails when the window has no such control.
    template <typename T = QWidget>
    static T* child(const QWidget* window, const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            ADD_FAILURE() << "no " << name << " in " << window->objectName().toStdString();
        return found;
    }

    static void click(const QWidget* window, const char* button);
    static void trigger(const QWidget* window, const char* action);
    // Clicks the button of that name, or else triggers the action: the journal starts most handlers both ways.
    static void clickOrTrigger(const QWidget* window, const char* name);

    // The window's grid, DBGrid1.
    static QTableView* grid(const QWidget* window);
    static int gridRows(const QWidget* window);
    static QString gridText(const QWidget* window, int row, int column);
    // Clicks the row, as a user picks the record an action is for.
    static void selectGridRow(const QWidget* window, int row);
};

} // namespace journal::testing
