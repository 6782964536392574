#pragma once

class QString;
class QWidget;

namespace journal {

// Asks before a deletion: a box modal over `window` with the caption "Информация", the warning
// icon and the buttons OK (the default) and Cancel. True only when the user pressed OK.
bool confirmDeletion(QWidget* window, const QString& question);

// Asks before a file is replaced: the question icon and the buttons Yes and No (the default, so a hasty Enter
// keeps the file). True only when the user pressed Yes.
bool confirmReplacing(QWidget* window, const QString& question);

} // namespace journal
