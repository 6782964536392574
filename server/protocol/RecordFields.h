#pragma once

#include "protocol/CommandInput.h"
#include "storage/Records.h"

#include <cstddef>

namespace journal::protocol {

// The client's tables keep at most this many characters of a field.
constexpr std::size_t titleLimit = 255;
constexpr std::size_t descriptionLimit = 1000;
constexpr std::size_t inventoryLimit = 20;

// The directories' records as the protocol takes them, from a command or from a row brought in by an import: trimmed,
// bounded, required where the client requires them. A failed check throws a Refusal that names the field.
storage::WorkshopInput readWorkshop(const CommandInput& input);
// A machine's own fields; its workshop is found by whoever reads them, by id or by title.
storage::MachineInput readMachineFields(const CommandInput& input);
storage::RepairmanInput readRepairman(const CommandInput& input);

} // namespace journal::protocol
