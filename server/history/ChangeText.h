#pragma once

#include "history/HistoryLog.h"

#include <string>

namespace journal::history {

// What happened, in Russian, as a person reads the history: "изменено оборудование №7",
// "отменено изменение №12: удалена запись журнала №40", "добавлен работник №3 (напрямую в базе)".
std::string whatHappened(const HistoryEntry& entry);

// The content that changed: for an edit each changed field as «old» → «new», for an addition or a deletion every
// field of the record; fields joined by "; ".
std::string changedFields(const HistoryEntry& entry);

} // namespace journal::history
