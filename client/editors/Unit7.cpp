/*
 * Describes the repairman editor for the shared DirectoryEditor, and gives TForm7, which only
 * makes its form. It has four one-line inputs, for surname, name, patronymic and profession, sent
 * after the record id.
 */
#include "Unit7.h"

#include "ui_Unit7.h"

using journal::Slot;

const journal::EditorKind& repairmanEditorKind() {
    // Built once for the program's life, as the editor keeps only a reference to it. Edit1 to
    // Edit4 take the same places in both members and handedOver.
    static const journal::EditorKind kind{
        .add = {QStringLiteral("Добавить работника"), "save_repairman"},
        .edit = {QStringLiteral("Редактировать работника"), "edit_repairman"},
        .view = {QStringLiteral("Просмотр работника"), "view_repairman"},
        .members = {{"id_repairman", Slot::RecordId},
                    {"surname_repairman", Slot::Edit1},
                    {"name_repairman", Slot::Edit2},
                    {"patronymic_repairman", Slot::Edit3},
                    {"profession_repairman", Slot::Edit4}},
        .handedOver = {Slot::RecordId, Slot::Edit1, Slot::Edit2, Slot::Edit3, Slot::Edit4},
        .clearsInUpAction = true,
        .locksMemoInView = false,
    };
    return kind;
}

TForm7::TForm7(QWidget* mainWindow, QWidget* directory)
    : DirectoryEditor(mainWindow, directory, repairmanEditorKind()) {
    setUpEditor(ui);
}

TForm7::~TForm7() = default;
