/*
 * Builds a display label for each record so that no two in one list read the same: the plain text,
 * then text with detail for repeats, then the record number for what still repeats. Repairmen,
 * machines and workshops are each turned into label sources and passed through the same routine.
 */
#include "protocol/Labels.h"

#include "storage/PersonName.h"

namespace journal::protocol {
namespace {

using LabelMap = std::unordered_map<storage::RecordId, std::string>;

// Keyed by id, so a repeated id in the sources counts once, with its last text.
std::unordered_map<std::string, int> countTexts(const LabelMap& labels) {
    std::unordered_map<std::string, int> counts;
    for (const auto& [id, label] : labels)
        ++counts[label];
    return counts;
}

} // namespace

// Example: ids 1 and 2 titled Press with one detail D become "Press (D)" twice, then "Press (D,
// №1)" and "Press (D, №2)"; with empty details they skip the second step and get "Press (№1)" and
// "Press (№2)". A plain text equal to another's text-with-detail also sends both to numbers.
LabelMap distinctLabels(const std::vector<LabelSource>& sources) {
    LabelMap labels;
    for (const LabelSource& source : sources)
        labels[source.id] = source.text;
    auto counts = countTexts(labels);
    for (const LabelSource& source : sources)
        if (counts[source.text] > 1 && !source.detail.empty())
            labels[source.id] = source.text + " (" + source.detail + ")";
    counts = countTexts(labels);
    for (const LabelSource& source : sources) {
        std::string& label = labels[source.id];
        if (counts[label] > 1)
            label = source.detail.empty()
                        ? source.text + " (№" + std::to_string(source.id) + ")"
                        : source.text + " (" + source.detail + ", №" + std::to_string(source.id) + ")";
    }
    return labels;
}

LabelMap repairmanLabels(const std::vector<storage::Repairman>& repairmen) {
    std::vector<LabelSource> sources;
    sources.reserve(repairmen.size());
    for (const storage::Repairman& repairman : repairmen)
        sources.push_back({repairman.id, storage::fullName(repairman), repairman.profession});
    return distinctLabels(sources);
}

LabelMap machineLabels(const std::vector<storage::Machine>& machines) {
    std::vector<LabelSource> sources;
    sources.reserve(machines.size());
    for (const storage::Machine& machine : machines)
        sources.push_back(
            {machine.id, machine.title, machine.inventory.empty() ? std::string() : "инв. № " + machine.inventory});
    return distinctLabels(sources);
}

LabelMap workshopLabels(const std::vector<storage::Workshop>& workshops) {
    std::vector<LabelSource> sources;
    sources.reserve(workshops.size());
    // Workshops give no detail, so repeated titles go straight to numbers.
    for (const storage::Workshop& workshop : workshops)
        sources.push_back({workshop.id, workshop.title, {}});
    return distinctLabels(sources);
}

} // namespace journal::protocol
