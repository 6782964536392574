/*
 * Builds a repairman's display names from surname, name and patronymic; the short form keeps the
 * surname and reduces the other parts to initials.
 */
#include "storage/PersonName.h"

#include "text/UnicodeText.h"

namespace journal::storage {
namespace {

std::string firstLetter(const std::string& word) {
    const std::string letter = leftCharacters(word, 1);
    // An empty word gives an empty string, so the caller can skip it.
    return letter.empty() ? letter : letter + ".";
}

} // namespace

std::string fullName(const RepairmanInput& person) {
    std::string name;
    for (const std::string* part : {&person.surname, &person.name, &person.patronymic}) {
        if (part->empty())
            continue;
        // Spaces go only between present parts, so empty parts leave no extra spaces.
        if (!name.empty())
            name += ' ';
        name += *part;
    }
    return name;
}

std::string shortName(const RepairmanInput& person) {
    std::string name = person.surname;
    for (const std::string* part : {&person.name, &person.patronymic}) {
        const std::string initial = firstLetter(*part);
        if (!initial.empty())
            name += (name.empty() ? "" : " ") + initial;
    }
    return name;
}

} // namespace journal::storage
