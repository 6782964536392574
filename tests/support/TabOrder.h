#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace journal::testing {

// A control of the window's form that Tab stops at; not a part Qt builds inside a control (a picker's line edit).
bool isTabStop(const QWidget* widget, const QWidget* window);

// The names of the tab stops of first's window in the order Tab goes through them, from first round to it again.
std::vector<QString> tabOrder(QWidget* first);

} // namespace journal::testing
