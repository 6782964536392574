/*
 * Describes the machines directory and builds its window. The shared DirectoryWindow works from
 * one static kind: its commands, answer member, columns, hand-over fields, delete question and
 * sort items. TForm2 only makes its form and keeps the workshop list that each answer carries.
 */
#include "Unit2.h"

#include "AnswerReading.h"
#include "ui_Unit2.h"

// The five handedOver fields line up one to one with the machine editor's hand-over slots: record
// id, name, description, inventory number, and the workshop's title rather than its id.
const journal::DirectoryKind& machinesDirectory() {
    // Built once, on the first call, and kept for the life of the program. The window holds only a
    // reference to the kind, so it must live that long.
    static const journal::DirectoryKind kind{
        .listCommand = "all_machine",
        .searchCommand = "search_machine",
        .sortCommand = "sort_machine",
        .deleteCommand = "delete_machine",
        .listMember = "data.machine",
        .makeTable = journal::makeMachineTable,
        .columns = {{QStringLiteral("Id"), QStringLiteral("Id"), 35},
                    {QStringLiteral("Title"), QStringLiteral("Название"), 130},
                    {QStringLiteral("Description"), QStringLiteral("Описание"), 160},
                    // No width of its own: the grid's default for a text of 20 characters.
                    {QStringLiteral("Inventory"), QStringLiteral("Инвентарный номер"), 124},
                    {QStringLiteral("TitleWorkshop"), QStringLiteral("Цех (корпус)"), 130},
                    {QStringLiteral("AtCreate"), QStringLiteral("Дата создания"), 130},
                    {QStringLiteral("AtUpdate"), QStringLiteral("Дата изменения"), 130}},
        .handedOver = {QStringLiteral("Id"), QStringLiteral("Title"), QStringLiteral("Description"),
                       QStringLiteral("Inventory"), QStringLiteral("TitleWorkshop")},
        .nameField = QStringLiteral("Title"),
        .deletePrefix = QStringLiteral("Вы желаете удалить "),
        .sortItems = {{"N4", "m.Id", "desc"},
                      {"N5", "m.Id", "asc"},
                      {"N7", "m.Title", "desc"},
                      {"N8", "m.Title", "asc"},
                      {"N10", "m.Description", "desc"},
                      {"N11", "m.Description", "asc"},
                      {"N13", "m.Inventory", "desc"},
                      {"N14", "m.Inventory", "asc"},
                      {"N16", "w.Title", "desc"},
                      {"N17", "w.Title", "asc"},
                      {"N19", "AtCreate", "desc"},
                      {"N20", "AtCreate", "asc"},
                      {"N22", "AtUpdate", "desc"},
                      {"N23", "AtUpdate", "asc"}},
    };
    return kind;
}

TForm2::TForm2(journal::JournalWindow* journal)
    : DirectoryWindow(journal, machinesDirectory()) {
    // The form is made only here, after the base already holds the kind, so its controls exist
    // before the directory wires them.
    setUpDirectory(ui);
}

TForm2::~TForm2() = default;

// Replaced by every answer, absent included; present but not a list fails the exchange.
void TForm2::keepFromAnswer(const journal::AnswerValue& answer) {
    // The machines answer carries the machines under data.machine and the workshops beside them
    // under data.workshop; this keeps the workshops part.
    fJsonWorkshop = journal::arrayAt(answer, "data.workshop");
}
