/*
 * Asks the server for a period's reliability figures. A reversed period, a failed exchange or an
 * unreadable answer each becomes a message in the sink and no result.
 */
#include "ReliabilityRequest.h"

#include "AnswerReading.h"
#include "MessageSink.h"
#include "RequestServer.h"

namespace journal {

std::optional<Reliability> askReliability(const ReportPeriod& period) {
    if (period.from > period.to) {
        messageSink().View(kPeriodReversedMessage, false);
        return std::nullopt;
    }
    try {
        const std::optional<AnswerValue> answer = askServer(reliabilityCommand(period.from, period.to));
        // No answer gives none without a message from here.
        if (!answer)
            return std::nullopt;
        return readReliability(*answer);
    } catch (const ExchangeFailed&) {
        messageSink().View(kReliabilityUnavailableMessage, false);
    } catch (const UnusableAnswer&) {
        messageSink().View(kReliabilityUnreadableMessage, false);
    }
    return std::nullopt;
}

} // namespace journal
