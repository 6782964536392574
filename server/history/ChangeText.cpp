/*
 * Renders history entries as Russian text for the history listing: whatHappened tells what was
 * done to which record, and changedFields lists the fields of the content with their values, old
 * and new for an edit. Contents are JSON parsed with simdjson; a member's name and value point
 * into their parser's buffer, so before and after each have their own thread-local parser. Kinds
 * and field names are looked up in fixed tables, and those not listed are shown as they stand.
 */
#include "history/ChangeText.h"

#include <algorithm>
#include <simdjson.h>

namespace journal::history {
namespace {

namespace dom = simdjson::dom;

// A kind's name in Russian and the participles that agree with its gender.
struct KindWords {
    std::string_view kind;
    std::string_view noun; // "запись журнала"
    std::string_view added;
    std::string_view edited;
    std::string_view deleted;
};

// A kind missing here makes wordsFor give null, and happened then shows the change as a change of
// that kind name.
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

// The members of a content in their order, valid until `parser` parses again; none for no content. Contents are
// parsed with simdjson: a listing of the whole history parses two a change, and spends most of its time there.
using Members = std::vector<std::pair<std::string_view, dom::element>>;

// A missing content, or one that is not a JSON object, gives no members, so changedFields lists
// nothing from it.
Members membersOf(dom::parser& parser, const std::optional<std::string>& content) {
    Members members;
    dom::object object;
    if (content && parser.parse(*content).get_object().get(object) == simdjson::SUCCESS) {
        for (const dom::key_value_pair field : object)
            members.emplace_back(field.key, field.value);
    }
    return members;
}

// Null is shown as a dash, a string in guillemets, an array as a crew, and any other value as
// minified JSON.
std::string valueText(dom::element value) {
    switch (value.type()) {
    case dom::element_type::NULL_VALUE:
        return "—";
    case dom::element_type::STRING:
        return "«" + std::string(std::string_view(value)) + "»";
    case dom::element_type::ARRAY: {
        // A crew: its repairmen by name and id.
        std::string crew;
        for (const dom::element member : dom::array(value)) {
            std::string_view name;
            std::int64_t id = 0;
            // An element lacking a string name or an integer id shows the whole array as minified
            // JSON; [{"name":"Иванов","id":3}] reads "[Иванов (№3)]".
            if (member["name"].get(name) != simdjson::SUCCESS || member["id"].get(id) != simdjson::SUCCESS)
                return simdjson::minify(value);
            crew += (crew.empty() ? "" : ", ") + std::string(name) + " (№" + std::to_string(id) + ")";
        }
        return "[" + crew + "]";
    }
    default:
        return simdjson::minify(value);
    }
}

// Types must match first, so 1 and 1.0 differ, being int64 and double; arrays and objects are then
// compared by minified text, which keeps their member order.
bool sameValue(dom::element one, dom::element other) {
    if (one.type() != other.type())
        return false;
    if (one.is_string())
        return std::string_view(one) == std::string_view(other);
    if (one.is_null())
        return true;
    return simdjson::minify(one) == simdjson::minify(other);
}

std::string happened(const HistoryEntry& entry) {
    const KindWords* words = wordsFor(entry.kind);
    // Checked before the kind's words, so a prune reads the same whatever kind it is stored under.
    if (entry.command == pruneCommand)
        return "удалена история изменений до этого времени";
    if (words == nullptr)
        return "изменение «" + entry.kind + "»";
    const std::string noun(words->noun);
    if (entry.command == "direct_truncate")
        return "удалены все: " + noun + " (очистка таблицы)";
    if (entry.command == "direct_crew")
        return "изменена бригада записи журнала №" + std::to_string(entry.recordId);
    // No before means added, no after means deleted, and both mean edited.
    const std::string_view verb = !entry.before ? words->added : !entry.after ? words->deleted : words->edited;
    return std::string(verb) + " " + noun + " №" + std::to_string(entry.recordId);
}

} // namespace

std::string whatHappened(const HistoryEntry& entry) {
    std::string text = happened(entry);
    // An undo is prefixed with the number of the change it reverses, and direct changes are then
    // marked as made in the database itself.
    if (entry.undoes)
        text = "отменено изменение №" + std::to_string(*entry.undoes) + ": " + text;
    if (entry.command.starts_with("direct"))
        text += " (напрямую в базе)";
    return text;
}

std::string changedFields(const HistoryEntry& entry) {
    // Two parsers, because the members of before point into their parser's buffer and must stay
    // valid while after is parsed.
    thread_local dom::parser beforeParser;
    thread_local dom::parser afterParser;
    const Members before = membersOf(beforeParser, entry.before);
    const Members after = membersOf(afterParser, entry.after);
    std::string text;
    const auto add = [&text](std::string_view member, const std::string& shown) {
        text += (text.empty() ? "" : "; ") + fieldName(member) + ": " + shown;
    };
    // For an edit, each member of after is matched by name in before; a member that only before
    // holds is not listed.
    if (entry.before && entry.after) {
        for (const auto& [member, value] : after) {
            const std::string_view name = member; // clang 14 lets no lambda capture a structured binding
            const auto old =
                std::find_if(before.begin(), before.end(), [name](const auto& field) { return field.first == name; });
            if (old == before.end())
                add(member, "— → " + valueText(value));
            else if (!sameValue(old->second, value))
                add(member, valueText(old->second) + " → " + valueText(value));
        }
        return text;
    }
    // An added or deleted record lists all of its one content's members but id; with neither
    // content the text stays empty.
    for (const auto& [member, value] : entry.after ? after : before) {
        if (member != "id")
            add(member, valueText(value));
    }
    return text;
}

} // namespace journal::history
