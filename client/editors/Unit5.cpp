/*
 * Describes the workshop editor for the shared DirectoryEditor, and gives TForm5, which only makes
 * its form. The kind holds its captions and commands, and sends the members with the record id
 * first and the date last.
 */
#include "Unit5.h"

#include "ui_Unit5.h"

using journal::Slot;

// The memo is not locked for viewing; nothing typed there is sent, as OK only closes.
const journal::EditorKind& workshopEditorKind() {
    // Built once for the program's life, since the editor holds only a reference to it. The Date
    // slot takes the construction date, which the directory hands over as text.
    static const journal::EditorKind kind{
        .add = {QStringLiteral("Добавить цех (корпус)"), "save_workshop"},
        .edit = {QStringLiteral("Редактировать цех (корпус)"), "edit_workshop"},
        .view = {QStringLiteral("Просмотр цех (корпус)"), "view_workshop"},
        .members = {{"id_workshop", Slot::RecordId},
                    {"name_workshop", Slot::Edit1},
                    {"description_workshop", Slot::Description},
                    {"date_workshop", Slot::Date}},
        .handedOver = {Slot::RecordId, Slot::Edit1, Slot::Description, Slot::Date},
        .clearsInUpAction = true,
        .locksMemoInView = false,
    };
    return kind;
}

TForm5::TForm5(QWidget* mainWindow, QWidget* directory)
    : DirectoryEditor(mainWindow, directory, workshopEditorKind()) {
    setUpEditor(ui);
}

TForm5::~TForm5() = default;
