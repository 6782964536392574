#pragma once

#include "storage/Records.h"

#include <string>

namespace journal::storage {

// "Иванов Пётр Сергеевич", the parts a person has.
std::string fullName(const RepairmanInput& person);
// "Иванов П. С." for the journal list.
std::string shortName(const RepairmanInput& person);

} // namespace journal::storage
