#pragma once

#include "ReliabilityFigures.h"

#include <QString>
#include <vector>

namespace journal {

// One bar of the Pareto chart of downtime.
struct ParetoBar {
    QString label;
    QString machineId; // empty for «Прочие»
    double downtime = 0;
    double cumulativePercent = 0; // of the whole downtime, this bar and those before it
};

constexpr int kParetoMachines = 20;

// The machines that stood, longest downtime first (ties in the answer's order), at most `top` of them, then
// «Прочие» with the rest summed. None when no machine stood.
std::vector<ParetoBar> paretoBars(const std::vector<MachineFigures>& machines, int top = kParetoMachines);

} // namespace journal
