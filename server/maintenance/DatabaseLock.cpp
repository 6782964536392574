/*
 * Guards a database with a flock on a sibling "<database>.lock" file: a shared lock for
 * Use::Sharing and an exclusive one otherwise, never waiting. The lock lasts as long as the open
 * descriptor, so the destructor's close releases it.
 */
#include "maintenance/DatabaseLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace journal::maintenance {

std::filesystem::path DatabaseLock::lockFile(const std::filesystem::path& database) {
    std::filesystem::path file = database;
    file += ".lock";
    return file;
}

DatabaseLock::DatabaseLock(const std::filesystem::path& database, Use use) {
    const std::filesystem::path file = lockFile(database);
    // Read access is all flock needs, so a lock file made by root serves the service's user too.
    descriptor_ = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ < 0)
        throw std::runtime_error("не открывается файл блокировки " + file.string() + ": " + std::strerror(errno));
    // LOCK_NB makes a conflicting lock held elsewhere fail at once with EWOULDBLOCK instead of
    // blocking.
    if (::flock(descriptor_, (use == Use::Sharing ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
        return;
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    ::close(descriptor_);
    // Only contention becomes DatabaseInUse, whose message depends on which use was refused; any
    // other failure is a plain runtime_error.
    if (error != EWOULDBLOCK)
        throw std::runtime_error("не удаётся заблокировать " + file.string() + ": " + std::strerror(error));
    throw DatabaseInUse(use == Use::Sharing
                            ? "база " + database.string() + " сейчас восстанавливается; повторите, когда это закончится"
                            : "базой " + database.string() +
                                  " пользуется сервер, резервное копирование или выгрузка; сначала остановите сервер"
                                  " (systemctl stop journal-server)");
}

DatabaseLock::~DatabaseLock() {
    ::close(descriptor_);
}

} // namespace journal::maintenance
