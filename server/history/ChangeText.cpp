#include "history/ChangeText.h"

#include <nlohmann/json.hpp>

namespace journal::history {
namespace {

using Json = nlohmann::ordered_json;

// A kind's name in Russian and the participles that agree with its gender.
struct KindWords {
    std::string_view kind;
    std::string_view noun; // "запись журнала"
    std::string_view added;
    std::string_view edited;
    std::string_view deleted;
};

constexpr KindWords kindWords[] = {
    {"service", "запись журнала", "добавлена", "изменена", "удалена"},
    {"machine", "оборудование", "добавлено", "изменено", "удалено"},
    {"workshop", "цех", "добавлен", "изменён", "удалён"},
    {"repairman", "работник", "добавлен", "изменён", "удалён"},
};

const KindWords* wordsFor(std::string_view kind) {
    for (const KindWords& words : kindWords)
        if (words.kind == kind)
            return &words;
    return nullptr;
}

// The fields of a content, as the history shows them.
constexpr std::pair<std::string_view, std::string_view> fieldNames[] = {
    {"title", "название"},
    {"description", "описание"},
    {"inventory", "инвентарный номер"},
    {"workshop_id", "номер цеха"},
    {"workshop", "цех"},
    {"machine_id", "номер оборудования"},
    {"machine", "оборудование"},
    {"start_at", "начало"},
    {"finish_at", "окончание"},
    {"crew", "бригада"},
    {"at_construct", "дата постройки"},
    {"at_create", "создан"},
    {"at_update", "изменён"},
    {"surname", "фамилия"},
    {"name", "имя"},
    {"patronymic", "отчество"},
    {"profession", "профессия"},
    {"service_id", "номер записи журнала"},
    {"repairman_id", "номер работника"},
    {"repairman", "работник"},
    {"position", "место в бригаде"},
    {"before", "до"},
    {"deleted", "удалено записей"},
};

std::string fieldName(std::string_view member) {
    for (const auto& [name, shown] : fieldNames)
        if (name == member)
            return std::string(shown);
    return std::string(member);
}

std::string valueText(const Json& value) {
    if (value.is_null())
        return "—";
    if (value.is_string())
        return "«" + value.get<std::string>() + "»";
    if (value.is_array()) {
        std::string crew;
        for (const Json& member : value) {
            if (!crew.empty())
                crew += ", ";
            crew += member.value("name", std::string()) + " (№" + member.value("id", Json()).dump() + ")";
        }
        return "[" + crew + "]";
    }
    return value.dump();
}

Json parsed(const std::optional<std::string>& content) {
    if (!content)
        return Json::object();
    Json json = Json::parse(*content, nullptr, false);
    return json.is_object() ? json : Json::object();
}

std::string happened(const HistoryEntry& entry) {
    const KindWords* words = wordsFor(entry.kind);
    if (entry.command == pruneCommand)
        return "удалена история изменений до этого времени";
    if (words == nullptr)
        return "изменение «" + entry.kind + "»";
    const std::string noun(words->noun);
    if (entry.command == "direct_truncate")
        return "удалены все: " + noun + " (очистка таблицы)";
    if (entry.command == "direct_crew")
        return "изменена бригада записи журнала №" + std::to_string(entry.recordId);
    const std::string_view verb = !entry.before ? words->added : !entry.after ? words->deleted : words->edited;
    return std::string(verb) + " " + noun + " №" + std::to_string(entry.recordId);
}

} // namespace

std::string whatHappened(const HistoryEntry& entry) {
    std::string text = happened(entry);
    if (entry.undoes)
        text = "отменено изменение №" + std::to_string(*entry.undoes) + ": " + text;
    if (entry.command.starts_with("direct"))
        text += " (напрямую в базе)";
    return text;
}

std::string changedFields(const HistoryEntry& entry) {
    const Json before = parsed(entry.before);
    const Json after = parsed(entry.after);
    std::string text;
    const auto add = [&text](std::string field) {
        if (!text.empty())
            text += "; ";
        text += field;
    };
    if (entry.before && entry.after) {
        for (const auto& [member, value] : after.items()) {
            const auto old = before.find(member);
            const Json oldValue = old == before.end() ? Json() : *old;
            if (oldValue != value)
                add(fieldName(member) + ": " + valueText(oldValue) + " → " + valueText(value));
        }
        return text;
    }
    for (const auto& [member, value] : (entry.after ? after : before).items()) {
        if (member != "id")
            add(fieldName(member) + ": " + valueText(value));
    }
    return text;
}

} // namespace journal::history
