#pragma once

#include "AnswerValue.h"

#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// The reliability figures of a period as the server computes them: the client only shows them.
namespace journal {

struct Figures {
    int repairs = 0;
    int unfinished = 0;
    double downtime = 0; // hours
    // None where the figure is undefined (no repairs, no machines).
    std::optional<double> mttr;
    std::optional<double> mtbf;
    std::optional<double> availability; // percent
};

struct MachineFigures {
    QString id;
    QString name;
    QString inventory;
    QString workshop;
    Figures figures;
};

struct WorkshopFigures {
    QString id;
    QString name;
    int units = 0;
    Figures figures;
};

struct MonthFigures {
    QString month; // MM.yyyy
    Figures figures;
};

struct Reliability {
    QString from;
    QString to;
    double hours = 0;
    std::vector<MachineFigures> machines; // longest downtime first, as the server orders them
    std::vector<WorkshopFigures> workshops;
    std::vector<MonthFigures> months;
    Figures total;
};

// {"command":"reliability","from_date":...,"to_date":...}, the dates in the regional format.
nlohmann::ordered_json reliabilityCommand(const QDate& from, const QDate& to);

// Throws UnusableAnswer naming the member when one is missing or of another kind.
Reliability readReliability(const AnswerValue& answer);

} // namespace journal
