/*
 * Maps an exception caught in the server to one of three user messages by rethrowing it and
 * matching its type.
 */
#include "protocol/Failure.h"

#include "storage/SqlConnection.h"

namespace journal::protocol {

std::string_view failureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const storage::DatabaseUnavailable&) {
        return databaseUnavailableMessage;
    } catch (const storage::DiskFull&) {
        return diskFullMessage;
    } catch (...) {
        // Any other type, including one not derived from std::exception, gets the generic message.
        return commandFailedMessage;
    }
}

} // namespace journal::protocol
