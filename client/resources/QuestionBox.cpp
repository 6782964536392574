/*
 * Provides two modal confirmation boxes that differ in icon, buttons and default. Each shows the
 * question as plain text over the given window and gives true only for its affirmative button, so
 * closing the box gives false.
 */
#include "QuestionBox.h"

#include <QMessageBox>

namespace journal {

bool confirmDeletion(QWidget* window, const QString& question) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Информация"), question, QMessageBox::Ok | QMessageBox::Cancel,
                    window);
    box.setDefaultButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // a record's name shows as typed, never as markup
    // Modal to its window only, not to the whole application.
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Ok;
}

bool confirmReplacing(QWidget* window, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Информация"), question, QMessageBox::Yes | QMessageBox::No,
                    window);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Yes;
}

} // namespace journal
