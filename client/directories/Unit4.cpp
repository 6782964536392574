/*
 * Describes the workshops directory for the shared DirectoryWindow, and gives TForm4, which only
 * makes its form. The answer's list sits straight under data, and the window keeps nothing else
 * from the answer.
 */
#include "Unit4.h"

#include "ui_Unit4.h"

const journal::DirectoryKind& workshopsDirectory() {
    // Built once and kept for the program's life, since the window holds only a reference to it.
    // The four handedOver fields match the workshop editor's record id, name, description and date
    // slots. AtConstruct therefore reaches the editor as listed text, to be read as a date.
    static const journal::DirectoryKind kind{
        .listCommand = "all_workshop",
        .searchCommand = "search_workshop",
        .sortCommand = "sort_workshop",
        .deleteCommand = "delete_workshop",
        .listMember = "data",
        .makeTable = journal::makeWorkshopTable,
        .columns = {{QStringLiteral("Id"), QStringLiteral("Id"), 35},
                    {QStringLiteral("Title"), QStringLiteral("Название"), 130},
                    {QStringLiteral("Description"), QStringLiteral("Описание"), 160},
                    {QStringLiteral("AtConstruct"), QStringLiteral("Дата постройки"), 130},
                    {QStringLiteral("AtCreate"), QStringLiteral("Дата создания"), 130},
                    {QStringLiteral("AtUpdate"), QStringLiteral("Дата изменения"), 130}},
        .handedOver = {QStringLiteral("Id"), QStringLiteral("Title"), QStringLiteral("Description"),
                       QStringLiteral("AtConstruct")},
        .nameField = QStringLiteral("Title"),
        .deletePrefix = QStringLiteral("Вы желаете удалить "),
        .sortItems = {{"N9", "id", "desc"},
                      {"N10", "id", "asc"},
                      {"N11", "title", "desc"},
                      {"N12", "title", "asc"},
                      {"N13", "description", "desc"},
                      {"N14", "description", "asc"},
                      {"N15", "at_construct", "desc"},
                      {"N16", "at_construct", "asc"},
                      {"N17", "at_create", "desc"},
                      {"N18", "at_create", "asc"},
                      {"N19", "at_update", "desc"},
                      {"N20", "at_update", "asc"}},
    };
    return kind;
}

TForm4::TForm4(journal::JournalWindow* journal)
    : DirectoryWindow(journal, workshopsDirectory()) {
    setUpDirectory(ui);
}

// Defined here, where ui_Unit4.h makes the form type complete for the unique_ptr that owns it.
TForm4::~TForm4() = default;
