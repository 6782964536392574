#pragma once

#include "ReliabilityFigures.h"
#include "ReportPeriod.h"

#include <QString>
#include <optional>

namespace journal {

inline const QString kReliabilityUnavailableMessage =
    QStringLiteral("Сервер не доступен: показатели надёжности не получены.");
inline const QString kReliabilityUnreadableMessage =
    QStringLiteral("Ответ сервера не читается: показатели надёжности не получены.");
inline const QString kPeriodReversedMessage = QStringLiteral("Начало периода позже его окончания.");

// The figures of a period, asked of the server. A reversed period, a refusal, a failed exchange and an answer
// without the figures each end in a message in the message sink, never in the end of the program, and give none.
std::optional<Reliability> askReliability(const ReportPeriod& period);

} // namespace journal
