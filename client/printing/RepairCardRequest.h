#pragma once

#include "RecordTable.h"
#include "RepairCard.h"

#include <QString>
#include <optional>

namespace journal {

inline const QString kCardUnavailableMessage = QStringLiteral("Сервер не доступен: карточка ремонта не получена.");
inline const QString kCardUnreadableMessage =
    QStringLiteral("Ответ сервера не читается: карточка ремонта не получена.");
inline const QString kNoRowForCardMessage = QStringLiteral("Не выбрана строка для печати карточки ремонта.");

// Asks the server for the record's details and the lists of repairmen and machines, of which makeRepairCard
// makes its card. A row that is not there, a refusal, a failed
// exchange or an unreadable answer is a message in the message sink and gives none.
std::optional<RepairCard> askRepairCard(const RecordTable& journal, int row);

} // namespace journal
