#include "ParetoFigures.h"

#include <algorithm>

namespace journal {
namespace {

// Two machines may share a title; a chart's categories must differ. The inventory number leads, so that a label
// the chart shortens still tells its machine.
QString labelOf(const MachineFigures& machine) {
    return machine.inventory.isEmpty() ? machine.name : machine.inventory + u' ' + machine.name;
}

} // namespace

std::vector<ParetoBar> paretoBars(const std::vector<MachineFigures>& machines, int top) {
    std::vector<const MachineFigures*> stood;
    double whole = 0;
    for (const MachineFigures& machine : machines) {
        if (machine.figures.downtime > 0) {
            stood.push_back(&machine);
            whole += machine.figures.downtime;
        }
    }
    std::stable_sort(stood.begin(), stood.end(), [](const MachineFigures* a, const MachineFigures* b) {
        return a->figures.downtime > b->figures.downtime;
    });
    std::vector<ParetoBar> bars;
    double cumulative = 0;
    const auto append = [&](QString label, QString machineId, double downtime) {
        cumulative += downtime;
        bars.push_back({std::move(label), std::move(machineId), downtime, cumulative / whole * 100});
    };
    const std::size_t shown = std::min(stood.size(), static_cast<std::size_t>(std::max(top, 0)));
    for (std::size_t i = 0; i < shown; ++i)
        append(labelOf(*stood[i]), stood[i]->id, stood[i]->figures.downtime);
    if (shown < stood.size()) {
        double rest = 0;
        for (std::size_t i = shown; i < stood.size(); ++i)
            rest += stood[i]->figures.downtime;
        append(QStringLiteral("Прочие"), QString(), rest);
    }
    // Sums of rounded hours drift; the last bar closes the whole.
    if (!bars.empty())
        bars.back().cumulativePercent = 100;
    return bars;
}

} // namespace journal
