/*
 * Describes the repairmen directory for the shared DirectoryWindow, and gives TForm6, which only
 * makes its form. The answer's list sits straight under data, and rows are named by surname in the
 * delete question.
 */
#include "Unit6.h"

#include "ui_Unit6.h"

const journal::DirectoryKind& repairmenDirectory() {
    // Built once and kept for the program's life, as the window holds only a reference to it.
    // handedOver feeds the repairman editor's record id and then Edit1 to Edit4, in order:
    // surname, name, patronymic, profession. The delete question reads the prefix, the row's
    // Surname as it stands, then a question mark.
    static const journal::DirectoryKind kind{
        .listCommand = "all_repairman",
        .searchCommand = "search_repairman",
        .sortCommand = "sort_repairman",
        .deleteCommand = "delete_repairman",
        .listMember = "data",
        .makeTable = journal::makeRepairmanTable,
        .columns = {{QStringLiteral("Id"), QStringLiteral("Id"), 35},
                    {QStringLiteral("Surname"), QStringLiteral("Фамилия"), 110},
                    {QStringLiteral("Name"), QStringLiteral("Имя"), 110},
                    {QStringLiteral("Patronymic"), QStringLiteral("Отчество"), 110},
                    {QStringLiteral("Profession"), QStringLiteral("Профессия"), 110},
                    {QStringLiteral("AtCreate"), QStringLiteral("Дата создания"), 120},
                    {QStringLiteral("AtUpdate"), QStringLiteral("Дата изменения"), 120}},
        .handedOver = {QStringLiteral("Id"), QStringLiteral("Surname"), QStringLiteral("Name"),
                       QStringLiteral("Patronymic"), QStringLiteral("Profession")},
        .nameField = QStringLiteral("Surname"),
        .deletePrefix = QStringLiteral("Удалить работника "),
        .sortItems = {{"N4", "id", "desc"},
                      {"N5", "id", "asc"},
                      {"N7", "surname", "desc"},
                      {"N8", "surname", "asc"},
                      {"N10", "name", "desc"},
                      {"N11", "name", "asc"},
                      {"N13", "patronymic", "desc"},
                      {"N14", "patronymic", "asc"},
                      {"N16", "profession", "desc"},
                      {"N17", "profession", "asc"},
                      {"N19", "at_create", "desc"},
                      {"N20", "at_create", "asc"},
                      {"N22", "at_update", "desc"},
                      {"N23", "at_update", "asc"}},
    };
    return kind;
}

TForm6::TForm6(journal::JournalWindow* journal)
    : DirectoryWindow(journal, repairmenDirectory()) {
    // The form is made only now, after the base holds the kind.
    setUpDirectory(ui);
}

TForm6::~TForm6() = default;
