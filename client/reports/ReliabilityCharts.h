#pragma once

#include "ParetoFigures.h"
#include "ReliabilityFigures.h"

#include <functional>
#include <vector>

class QChart;

namespace journal {

// The Pareto chart of downtime: bars by machine, the cumulative percent as a line on a second axis of 0–100 %,
// the 80 % level marked. A click on a bar reports the bar's index.
QChart* makeParetoChart(const std::vector<ParetoBar>& bars, std::function<void(int bar)> onBarClicked);

// Downtime per month, as bars.
QChart* makeMonthChart(const std::vector<MonthFigures>& months);

} // namespace journal
