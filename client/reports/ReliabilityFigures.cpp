/*
 * Builds the reliability command and reads the server's answer into Reliability. Every member is
 * fetched through memberOf, which throws UnusableAnswer naming the member when its kind differs.
 * number, count, figure and text narrow that check further; figuresOf reads one set of figures,
 * and rowsOf reads each list. The first bad member ends the read, so no half-read result is
 * returned.
 */
#include "ReliabilityFigures.h"

#include "AnswerReading.h"
#include "RegionalFormats.h"

#include <string>

namespace journal {
namespace {

[[noreturn]] void unusable(std::string_view what, std::string_view name) {
    throw UnusableAnswer(std::string(what) + " " + std::string(name));
}

AnswerValue memberOf(const AnswerValue& object, std::string_view name, AnswerValue::Kind kind) {
    const AnswerValue member = requiredMember(object, name);
    if (member.kind() != kind)
        unusable("the answer holds another kind of value at", name);
    return member;
}

double number(const AnswerValue& object, std::string_view name) {
    // The kind was checked just before, so the element is read as a double without a second check.
    return memberOf(object, name, AnswerValue::Kind::Number).element().get_double().value_unsafe();
}

int count(const AnswerValue& object, std::string_view name) {
    const double value = number(object, name);
    // Rejects negatives, fractions and values over 2e9 before the cast is used, which keeps the
    // cast inside int's range: 3.5 casts to 3, differs from itself, and is rejected.
    if (value < 0 || value > 2e9 || value != static_cast<int>(value))
        unusable("not a count:", name);
    return static_cast<int>(value);
}

std::optional<double> figure(const AnswerValue& object, std::string_view name) {
    // A null member gives no figure; any other kind must be a number.
    if (requiredMember(object, name).kind() == AnswerValue::Kind::Null)
        return std::nullopt;
    return number(object, name);
}

QString text(const AnswerValue& object, std::string_view name) {
    return memberOf(object, name, AnswerValue::Kind::String).text();
}

Figures figuresOf(const AnswerValue& object) {
    Figures figures;
    figures.repairs = count(object, "repairs");
    figures.unfinished = count(object, "unfinished");
    figures.downtime = number(object, "downtime");
    figures.mttr = figure(object, "mttr");
    figures.mtbf = figure(object, "mtbf");
    figures.availability = figure(object, "availability");
    return figures;
}

template <typename Row, typename Read>
std::vector<Row> rowsOf(const AnswerValue& answer, std::string_view name, Read read) {
    const AnswerValue list = memberOf(answer, name, AnswerValue::Kind::Array);
    const simdjson::dom::array elements = list.element().get_array().value_unsafe();
    std::vector<Row> rows;
    rows.reserve(elements.size());
    for (const simdjson::dom::element element : elements) {
        // Each element is wrapped with the list's own answer, so the row reads from the same
        // parsed document.
        const AnswerValue row(list.answer(), element);
        if (!row.isObject())
            unusable("not an object in", name);
        rows.push_back(read(row));
    }
    return rows;
}

} // namespace

// ordered_json keeps the keys in this order: command, from_date, to_date.
nlohmann::ordered_json reliabilityCommand(const QDate& from, const QDate& to) {
    return {{"command", "reliability"},
            {"from_date", RegionalFormats::dateText(from).toStdString()},
            {"to_date", RegionalFormats::dateText(to).toStdString()}};
}

Reliability readReliability(const AnswerValue& answer) {
    Reliability read;
    // The period's from and to stay as the server's texts; only hours is read as a number.
    const AnswerValue period = memberOf(answer, "period", AnswerValue::Kind::Object);
    read.from = text(period, "from");
    read.to = text(period, "to");
    read.hours = number(period, "hours");
    read.machines = rowsOf<MachineFigures>(answer, "machines", [](const AnswerValue& row) {
        return MachineFigures{text(row, "id"), text(row, "name"), text(row, "inventory"), text(row, "workshop"),
                              figuresOf(row)};
    });
    read.workshops = rowsOf<WorkshopFigures>(answer, "workshops", [](const AnswerValue& row) {
        return WorkshopFigures{text(row, "id"), text(row, "name"), count(row, "units"), figuresOf(row)};
    });
    read.months = rowsOf<MonthFigures>(answer, "months", [](const AnswerValue& row) {
        return MonthFigures{text(row, "month"), figuresOf(row)};
    });
    read.total = figuresOf(memberOf(answer, "total", AnswerValue::Kind::Object));
    return read;
}

} // namespace journal
