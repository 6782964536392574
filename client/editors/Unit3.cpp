/*
 * Describes the machine editor and adds what the shared DirectoryEditor leaves to it: a workshop
 * combo filled from the directory's workshop list, and a check that a workshop was chosen before
 * OK sends. The id sent is taken from the editor's own copy of that list.
 */
#include "Unit3.h"

#include "ErrorMessageServer.h"
#include "WorkshopList.h"
#include "ui_Unit3.h"

using journal::Slot;

const journal::EditorKind& machineEditorKind() {
    static const journal::EditorKind kind{
        .add = {QStringLiteral("Добавить оборудование"), "save_machine"},
        .edit = {QStringLiteral("Редактировать оборудование"), "edit_machine"},
        .view = {QStringLiteral("Просмотр оборудования"), "view_machine"},
        .members = {{"name_machine", Slot::Edit1},
                    {"description_machine", Slot::Description},
                    {"inventory_machine", Slot::Edit2},
                    {"id_workshop", Slot::Workshop},
                    {"id_machine", Slot::RecordId}},
        .handedOver = {Slot::RecordId, Slot::Edit1, Slot::Description, Slot::Edit2, Slot::Workshop},
        .clearsInUpAction = false,
        .locksMemoInView = true,
    };
    return kind;
}

// Only a reference to the directory's workshop list is kept, so that list must outlive the editor.
TForm3::TForm3(QWidget* mainWindow, QWidget* directory, const journal::WorkshopList& workshops)
    : DirectoryEditor(mainWindow, directory, machineEditorKind())
    , fDirectoryWorkshops(workshops) {
    setUpEditor(ui);
}

TForm3::~TForm3() = default;

void TForm3::fillChoices() {
    fWorkshops = journal::ChoiceList(fDirectoryWorkshops.JsonWorkshop(), "Title");
    ui->ComboBox1->addItems(fWorkshops.texts());
    // No workshop starts chosen, so OK is refused until the user picks one.
    ui->ComboBox1->setCurrentIndex(-1);
}

bool TForm3::completeValues(journal::EditorValues& values) {
    const int chosen = ui->ComboBox1->currentIndex();
    // Index -1 means nothing is chosen, and a position past the copy's size has no workshop behind
    // it. Either way, false stops OK from sending.
    if (chosen < 0 || chosen >= fWorkshops.size()) {
        TErrorMessageServer::View(QStringLiteral("Не выбран из списка цех (корпус)."), false);
        return false;
    }
    // The id, not the title shown, goes into id_workshop. For example, position 2 gives the third
    // workshop's id.
    values.workshopId = fWorkshops.idAt(chosen);
    return true;
}
