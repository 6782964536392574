/*
 * Reads a directory record's fields from a command input, each bounded by its client-side limit,
 * with the Russian label as the field's name in a refusal. Only the title and the surname pass
 * true, making them the required fields.
 */
#include "protocol/RecordFields.h"

namespace journal::protocol {

storage::WorkshopInput readWorkshop(const CommandInput& input) {
    storage::WorkshopInput workshop;
    workshop.title = input.boundedText("name_workshop", "Название", titleLimit, true);
    workshop.description = input.boundedText("description_workshop", "Описание", descriptionLimit);
    // The construction date is read as a date, not as bounded text.
    workshop.constructed = input.date("date_workshop");
    return workshop;
}

storage::MachineInput readMachineFields(const CommandInput& input) {
    storage::MachineInput machine;
    machine.title = input.boundedText("name_machine", "Название", titleLimit, true);
    machine.description = input.boundedText("description_machine", "Описание", descriptionLimit);
    machine.inventory = input.boundedText("inventory_machine", "Инвентарный номер", inventoryLimit);
    return machine;
}

storage::RepairmanInput readRepairman(const CommandInput& input) {
    storage::RepairmanInput repairman;
    repairman.surname = input.boundedText("surname_repairman", "Фамилия", titleLimit, true);
    repairman.name = input.boundedText("name_repairman", "Имя", titleLimit);
    repairman.patronymic = input.boundedText("patronymic_repairman", "Отчество", titleLimit);
    repairman.profession = input.boundedText("profession_repairman", "Профессия", titleLimit);
    return repairman;
}

} // namespace journal::protocol
