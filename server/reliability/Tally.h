#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace journal::reliability {

// A stretch of the plant's wall time [start, end), in seconds since the epoch (see secondsSinceEpoch).
struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
};

// A journal record as a stoppage of its machine, from its start to its finish; an unfinished one lasts until the end
// of whatever period it is seen in.
struct Stoppage {
    std::int64_t start = 0;
    std::optional<std::int64_t> finish;
};

// What adds up over machines, workshops, months and the plant; the figures follow from the sums by the same
// formulas at every level, never as an average of figures.
struct Tally {
    std::int64_t units = 0; // machines
    std::int64_t repairs = 0;
    std::int64_t unfinished = 0;
    std::int64_t downtime = 0; // seconds
    std::int64_t calendar = 0; // seconds: the period's length times the machines

    Tally& operator+=(const Tally& other);
    std::int64_t uptime() const { return calendar - downtime; }
    // The figures in hundredths, rounded half up, so that every report shows the same digits: downtime in hours;
    // the mean time to repair and between failures in hours, none without repairs; the uptime's share of the
    // calendar time in percent, none without machines.
    std::int64_t downtimeHundredths() const;
    std::optional<std::int64_t> mttrHundredths() const;
    std::optional<std::int64_t> mtbfHundredths() const;
    std::optional<std::int64_t> availabilityHundredths() const;
};

// One machine over `period`: each stoppage clipped to it, those that overlap or touch merged into one repair, which
// is unfinished when it holds an unfinished record; its length is downtime.
Tally machineTally(std::span<const Stoppage> stoppages, Span period);

} // namespace journal::reliability
