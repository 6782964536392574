/*
 * Implements the checks CommandInput runs on a command's members, each turning a bad value into a
 * Refusal whose message names the field. refuse either throws at once or, when the input holds a
 * notes list, appends the message and returns so the caller can carry on with a fallback value.
 * refuseNoted later throws everything noted as a single refusal. Presence, type and record-number
 * checks always throw directly; only the content checks in boundedText, date and time go through
 * refuse.
 */
#include "protocol/CommandInput.h"

#include "protocol/Refusal.h"
#include "text/UnicodeText.h"

#include <charconv>

namespace journal::protocol {
namespace {

// Echoes at most a short piece of what the user sent.
std::string inQuotes(std::string_view text) {
    // At most 40 characters of the value are echoed, so a long input does not fill the message.
    return "«" + leftCharacters(text, 40) + "»";
}

} // namespace

storage::RecordId parseRecordId(std::string_view text, std::string_view member) {
    storage::RecordId id = 0;
    // digitsOnly rejects what from_chars would accept as a prefix or a sign, such as "-5", "12a"
    // and the empty text. from_chars catches overflow, as in "99999999999999999999", and id <= 0
    // rejects "0" and "000".
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (!digitsOnly || error != std::errc() || end != text.data() + text.size() || id <= 0)
        throw Refusal("Поле " + inQuotes(member) + " должно содержать номер записи.");
    return id;
}

void CommandInput::refuse(std::string message) const {
    if (notes_ == nullptr)
        throw Refusal(message);
    notes_->push_back(std::move(message));
}

void CommandInput::refuseNoted() const {
    if (notes_ == nullptr || notes_->empty())
        return;
    // A single note is thrown as it stands. Several notes are joined with "; " after each loses
    // its final period, and one period ends the whole: "A." and "B." give "A; B.".
    if (notes_->size() == 1)
        throw Refusal(notes_->front());
    std::string all;
    // Each note is taken by value, so pop_back leaves the stored notes unchanged.
    for (std::string note : *notes_) {
        if (note.ends_with('.'))
            note.pop_back();
        all += (all.empty() ? "" : "; ") + note;
    }
    throw Refusal(all + ".");
}

std::optional<std::string> CommandInput::optionalText(std::string_view member) const {
    const auto found = command_.find(member);
    if (found == command_.end())
        return std::nullopt;
    if (!found->is_string())
        throw Refusal("Поле " + inQuotes(member) + " должно быть строкой.");
    std::string value = found->get<std::string>();
    // PostgreSQL would cut a text at it, and most tools show a text of SQLite's as ending there.
    if (value.find('\0') != std::string::npos)
        throw Refusal("Поле " + inQuotes(member) + " содержит недопустимый символ NUL.");
    return value;
}

std::string CommandInput::text(std::string_view member) const {
    auto value = optionalText(member);
    if (!value)
        throw Refusal("В запросе нет поля " + inQuotes(member) + ".");
    return std::move(*value);
}

storage::RecordId CommandInput::recordId(std::string_view member) const {
    // The text is trimmed first, so " 12 " is accepted as 12.
    return parseRecordId(trimmed(text(member)), member);
}

std::string CommandInput::boundedText(std::string_view member, std::string_view label, std::size_t maxCharacters,
                                      bool required) const {
    std::string value = trimmed(text(member));
    // An empty required field and an over-long one are reported as alternatives, never both. With
    // notes, the value is still returned so the caller can continue.
    if (required && value.empty())
        refuse("Поле " + inQuotes(label) + " не заполнено.");
    else if (characterCount(value) > maxCharacters)
        refuse("Поле " + inQuotes(label) + " длиннее " + std::to_string(maxCharacters) + " символов.");
    return value;
}

Date CommandInput::date(std::string_view member) const {
    const std::string value = text(member);
    const auto parsed = formats_.parseDate(trimmed(value));
    // The message quotes the value as sent, untrimmed, and shows the expected format by formatting
    // a sample date. The time check below does the same.
    if (!parsed)
        refuse("Дата " + inQuotes(value) + " в поле " + inQuotes(member) + " не соответствует формату " +
               formats_.formatDate({2024, 12, 31}) + ".");
    // With notes, a bad date comes back as a default Date. Without notes, refuse has already
    // thrown.
    return parsed.value_or(Date{});
}

TimeOfDay CommandInput::time(std::string_view member) const {
    const std::string value = text(member);
    const auto parsed = formats_.parseTime(trimmed(value));
    if (!parsed)
        refuse("Время " + inQuotes(value) + " в поле " + inQuotes(member) + " не соответствует формату " +
               formats_.formatTime({23, 59, 58}) + ".");
    return parsed.value_or(TimeOfDay{});
}

} // namespace journal::protocol
