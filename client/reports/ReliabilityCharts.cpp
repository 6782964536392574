/*
 * Builds the Qt charts of downtime. The Pareto chart pairs downtime bars with a cumulative-percent
 * line and an 80 % line on a right-hand 0–100 axis; the month chart shows bars alone. Both start
 * from chartTitled and share the category axis, hours axis and bar-set helpers built here. Each
 * returned chart has no parent, and the series and axes added to it belong to it.
 */
#include "ReliabilityCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

namespace journal {
namespace {

const QString kDowntimeTitle = QStringLiteral("Простой, ч");

QChart* chartTitled(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QBarCategoryAxis* categoryAxis(const QStringList& categories) {
    auto* axis = new QBarCategoryAxis;
    axis->append(categories);
    // Long machine titles stand upright rather than overlap; months fit side by side.
    const bool longLabels = std::ranges::any_of(categories, [](const QString& label) { return label.size() > 10; });
    axis->setLabelsAngle(longLabels && categories.size() > 6 ? -90 : 0);
    return axis;
}

QValueAxis* hoursAxis(double longest) {
    auto* axis = new QValueAxis;
    axis->setTitleText(kDowntimeTitle);
    // Leaves 5 % headroom above the longest bar, so 40 h gives a top of 42 before nice numbers
    // round it; with no downtime the range is 0–1 rather than an empty span.
    axis->setRange(0, longest > 0 ? longest * 1.05 : 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->applyNiceNumbers();
    return axis;
}

QBarSet* downtimeBars(const std::vector<double>& hours) {
    auto* set = new QBarSet(kDowntimeTitle);
    for (const double value : hours)
        set->append(value);
    return set;
}

} // namespace

QChart* makeParetoChart(const std::vector<ParetoBar>& bars, std::function<void(int bar)> onBarClicked) {
    QChart* chart = chartTitled(QStringLiteral("Простой по оборудованию (Парето)"));
    QStringList categories;
    std::vector<double> hours;
    auto* cumulative = new QLineSeries;
    cumulative->setName(QStringLiteral("Накопленный процент, %"));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        categories << bars[i].label;
        hours.push_back(bars[i].downtime);
        // The point's x is the bar's index, which is where the category axis places the bar of
        // that index.
        cumulative->append(static_cast<qreal>(i), bars[i].cumulativePercent);
    }
    auto* series = new QBarSeries;
    QBarSet* set = downtimeBars(hours);
    series->append(set);
    // The chart is the connection's context, so the click handler goes with the chart.
    QObject::connect(set, &QBarSet::clicked, chart, std::move(onBarClicked));
    // A shortened label is read whole in the bar's hint.
    QObject::connect(set, &QBarSet::hovered, chart, [bars](bool entered, int bar) {
        if (!entered || bar < 0 || static_cast<std::size_t>(bar) >= bars.size())
            return QToolTip::hideText();
        const ParetoBar& shown = bars[static_cast<std::size_t>(bar)];
        QToolTip::showText(QCursor::pos(), QStringLiteral("%1\n%2 ч, накоплено %3 %")
                                               .arg(shown.label, QLocale::system().toString(shown.downtime, 'f', 2),
                                                    QLocale::system().toString(shown.cumulativePercent, 'f', 1)));
    });

    auto* level = new QLineSeries;
    level->setName(QStringLiteral("80 %"));
    // Runs from half a category left of the first bar to half a category right of the last,
    // spanning the plot's full width: with n bars the ends are −0.5 and n−0.5.
    level->append(-0.5, 80);
    level->append(static_cast<qreal>(bars.size()) - 0.5, 80);
    level->setPen(QPen(Qt::red, 1, Qt::DashLine));

    chart->addSeries(series);
    chart->addSeries(cumulative);
    chart->addSeries(level);
    QBarCategoryAxis* machines = categoryAxis(categories);
    chart->addAxis(machines, Qt::AlignBottom);
    const double longest = bars.empty() ? 0 : std::ranges::max(hours);
    QValueAxis* downtime = hoursAxis(longest);
    chart->addAxis(downtime, Qt::AlignLeft);
    auto* percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("%"));
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(percent, Qt::AlignRight);
    // Axes are attached only once both the series and the axes are on the chart, as Qt charts
    // require.
    series->attachAxis(machines);
    series->attachAxis(downtime);
    for (QLineSeries* line : {cumulative, level}) {
        line->attachAxis(machines);
        line->attachAxis(percent);
    }
    return chart;
}

QChart* makeMonthChart(const std::vector<MonthFigures>& months) {
    QChart* chart = chartTitled(QStringLiteral("Простой по месяцам"));
    QStringList categories;
    std::vector<double> hours;
    for (const MonthFigures& month : months) {
        categories << month.month;
        hours.push_back(month.figures.downtime);
    }
    auto* series = new QBarSeries;
    series->append(downtimeBars(hours));
    chart->addSeries(series);
    QBarCategoryAxis* axis = categoryAxis(categories);
    chart->addAxis(axis, Qt::AlignBottom);
    QValueAxis* downtime = hoursAxis(hours.empty() ? 0 : std::ranges::max(hours));
    chart->addAxis(downtime, Qt::AlignLeft);
    series->attachAxis(axis);
    series->attachAxis(downtime);
    // One series needs no legend.
    chart->legend()->hide();
    return chart;
}

} // namespace journal
