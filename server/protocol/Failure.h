#pragma once

#include <exception>
#include <string_view>

namespace journal::protocol {

// What the user reads when a command failed inside the server: the database could not be reached or was busy, or
// the server itself failed on the command (and changed nothing).
inline constexpr std::string_view databaseUnavailableMessage =
    "База данных недоступна или занята. Повторите попытку позже.";
inline constexpr std::string_view commandFailedMessage = "Внутренняя ошибка сервера: команда не выполнена.";
inline constexpr std::string_view diskFullMessage =
    "На диске сервера закончилось место: изменения не сохранены. Сообщите администратору сервера.";
// Which of them tells of `error`.
std::string_view failureMessage(const std::exception_ptr& error);

} // namespace journal::protocol
