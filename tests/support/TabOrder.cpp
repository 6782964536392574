/*
 * Walks a window's focus chain once around from a starting widget and collects the object names of
 * the widgets Tab stops at.
 */
#include "TabOrder.h"

#include <QWidget>

namespace journal::testing {

bool isTabStop(const QWidget* widget, const QWidget* window) {
    // TabFocus is a bit that StrongFocus and WheelFocus also carry. Widgets of other windows and
    // Qt's internal children named qt_ are left out.
    return (widget->focusPolicy() & Qt::TabFocus) && widget->window() == window &&
           !widget->objectName().startsWith(u"qt_");
}

std::vector<QString> tabOrder(QWidget* first) {
    std::vector<QString> order;
    QWidget* widget = first;
    // Qt's focus chain is circular, so the walk ends on coming back to first; the do-while lets
    // first itself be checked.
    do {
        if (isTabStop(widget, first->window()))
            order.push_back(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return order;
}

} // namespace journal::testing
