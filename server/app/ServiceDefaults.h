#pragma once

#include "app/ServerOptions.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace journal::app {

using Settings = std::map<std::string, std::string>;

// The service's options file: JOURNAL_SERVER_DEFAULTS when set (tests, a second service), else
// /etc/default/journal-server.
std::filesystem::path serviceDefaultsFile();

// NAME=VALUE lines as systemd's EnvironmentFile= reads them: blank lines and lines starting with # or ; skipped, a
// value in double or single quotes unquoted. Nothing when the file does not exist; throws std::runtime_error with
// the path and the system's reason when it cannot be read.
std::optional<Settings> readSettings(const std::filesystem::path& file);

// A command beside serving works on the service's journal unless told otherwise: without --database and --data-dir
// it takes DATABASE, DATA_DIR, DATE_FORMAT, TIME_FORMAT and PGPASSWORD from the service's options file. A --data-dir
// naming the service's folder while the service serves another database is refused: the SQLite file left there is
// stale. `given` holds the options named on the command line.
void takeServiceDefaults(ServerOptions& options, const std::set<std::string>& given);

} // namespace journal::app
