/*
 * Turns one machine's journal stoppages into a Tally, and adds Tallies up. Each stoppage is first
 * clipped to the period. Overlapping or touching parts are then merged into repairs, and the
 * merged lengths are summed as downtime. Every figure is computed from the summed fields by one
 * half-up rounding helper, so the figures for a workshop or for the whole plant come from its
 * totals, not from averaging the machines' figures.
 */
#include "reliability/Tally.h"

#include <algorithm>
#include <vector>

namespace journal::reliability {
namespace {

constexpr std::int64_t secondsPerHour = 3600;

// A whole number of hundredths of `numerator` / `denominator`, rounded half up, without rounding twice.
std::int64_t ratioInHundredths(std::int64_t numerator, std::int64_t denominator) {
    // Doubling both sides keeps halves exact in integers: (200n + d) / 2d. For example, 18 s over
    // 3600 s is exactly half a hundredth of an hour: (3600 + 3600) / 7200 = 1, so it rounds up.
    // And 5400 s gives (1080000 + 3600) / 7200 = 150, that is 1.50 h.
    return (numerator * 200 + denominator) / (denominator * 2);
}

struct Clipped {
    Span span;
    bool unfinished = false;
};

// A stoppage that only touches the period from outside has no part in it; one of no length inside it has.
std::optional<Clipped> clipped(const Stoppage& stoppage, Span period) {
    const std::int64_t end = stoppage.finish.value_or(period.end);
    // An open stoppage runs to the period's end. A stoppage that ends exactly at the period's
    // start is dropped. The exception is one of zero length at that instant (start == end ==
    // period.start), which is kept.
    if (stoppage.start >= period.end || end < period.start || (end == period.start && stoppage.start < end))
        return std::nullopt;
    return Clipped{{std::max(stoppage.start, period.start), std::min(end, period.end)}, !stoppage.finish};
}

} // namespace

Tally& Tally::operator+=(const Tally& other) {
    units += other.units;
    repairs += other.repairs;
    unfinished += other.unfinished;
    downtime += other.downtime;
    calendar += other.calendar;
    return *this;
}

std::int64_t Tally::downtimeHundredths() const {
    return ratioInHundredths(downtime, secondsPerHour);
}

std::optional<std::int64_t> Tally::mttrHundredths() const {
    if (repairs == 0)
        return std::nullopt;
    return ratioInHundredths(downtime, secondsPerHour * repairs);
}

std::optional<std::int64_t> Tally::mtbfHundredths() const {
    if (repairs == 0)
        return std::nullopt;
    return ratioInHundredths(uptime(), secondsPerHour * repairs);
}

std::optional<std::int64_t> Tally::availabilityHundredths() const {
    if (calendar == 0)
        return std::nullopt;
    return ratioInHundredths(uptime() * 100, calendar);
}

Tally machineTally(std::span<const Stoppage> stoppages, Span period) {
    std::vector<Clipped> parts;
    for (const Stoppage& stoppage : stoppages) {
        if (auto part = clipped(stoppage, period))
            parts.push_back(*part);
    }
    std::sort(parts.begin(), parts.end(),
              [](const Clipped& a, const Clipped& b) { return a.span.start < b.span.start; });
    // Each machine is one unit and adds the whole period to calendar time, even when it has no
    // stoppages at all.
    Tally tally{1, 0, 0, 0, period.length()};
    for (std::size_t i = 0; i < parts.size();) {
        Clipped repair = parts[i];
        // Parts are sorted by start, so any part that starts at or before the running repair's end
        // extends that repair, touching included. For example, 10:00–12:00 and 12:00–13:00 become
        // one repair of 3 hours, which counts once in repairs.
        for (++i; i < parts.size() && parts[i].span.start <= repair.span.end; ++i) {
            repair.span.end = std::max(repair.span.end, parts[i].span.end);
            repair.unfinished = repair.unfinished || parts[i].unfinished;
        }
        ++tally.repairs;
        tally.unfinished += repair.unfinished ? 1 : 0;
        tally.downtime += repair.span.length();
    }
    return tally;
}

} // namespace journal::reliability
