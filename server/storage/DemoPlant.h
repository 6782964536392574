#pragma once

#include "storage/ConnectionPool.h"

namespace journal::storage {

// Fills an empty database with a small machine-building plant; returns false and changes nothing
// when the database already holds records.
bool fillDemoPlant(ConnectionPool& database);

} // namespace journal::storage
