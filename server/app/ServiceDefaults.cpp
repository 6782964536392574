/*
 * Fills a maintenance command's database, data folder, date and time formats and database password
 * from the service's options file, so that a command run beside the server works on the server's
 * journal. readSettings parses the file's NAME=VALUE lines into a map, and takeServiceDefaults
 * reads that map only for a command other than serving that was given no --database. With
 * --data-dir named, nothing is taken from the file: the folder is only checked not to be the
 * service's folder while the service uses another database. Formats named on the command line win
 * over the file's.
 */
#include "app/ServiceDefaults.h"

#include "maintenance/SqliteFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace journal::app {
namespace {

const std::filesystem::path serviceDataDirectory = "/var/lib/journal-server";

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF endings leaves no \r
// in its values; all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // The length is last minus first plus one: for " ab " first is 1 and last is 2, so substr(1,
    // 2) gives "ab".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string unquoted(const std::string& value) {
    // Only a matching pair of quotes is removed: "'x\"" and a lone quote stay as they are, and
    // nothing inside is unescaped.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string> setting(const Settings& settings, const std::string& name) {
    const auto found = settings.find(name);
    // An empty value counts as unset, so a line "DATABASE=" falls back to the default rather than
    // naming an empty database.
    if (found == settings.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

bool sameFile(const std::filesystem::path& one, const std::filesystem::path& other) {
    // weakly_canonical resolves links and ".." in the part that exists, so two spellings of one
    // folder compare equal even when its tail does not exist yet.
    return std::filesystem::weakly_canonical(one) == std::filesystem::weakly_canonical(other);
}

// The SQLite file of `folder` is the configured database, or the folder is not the service's.
void checkDataDirectory(const std::filesystem::path& folder, const std::filesystem::path& serviceFolder,
                        const std::string& database, const std::filesystem::path& file) {
    // A folder other than the service's is not checked at all.
    if (!sameFile(folder, serviceFolder))
        return;
    // When sqlitePath yields no file, or another file, the journal.sqlite3 in the service's folder
    // is not what the service uses, and the command is refused.
    const auto configured = maintenance::sqlitePath(database);
    if (configured && sameFile(*configured, folder / "journal.sqlite3"))
        return;
    throw std::runtime_error("служба работает с базой " + database + " (DATABASE в " + file.string() +
                             "), а не с файлом journal.sqlite3 папки " + folder.string() +
                             ": уберите --data-dir, и команда возьмёт базу службы, или назовите базу в --database");
}

} // namespace

std::filesystem::path serviceDefaultsFile() {
    // An empty variable counts as unset.
    if (const char* file = std::getenv("JOURNAL_SERVER_DEFAULTS"); file != nullptr && *file != '\0')
        return file;
    return "/etc/default/journal-server";
}

std::optional<Settings> readSettings(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        // A missing file means no service options on this machine: nothing is returned and the
        // options keep their values; any other failure, such as no permission, throws with the
        // system's reason.
        if (errno == ENOENT)
            return std::nullopt;
        throw std::runtime_error("не читается файл настроек службы " + file.string() + ": " + std::strerror(errno) +
                                 " (команды запускаются от пользователя службы: sudo -u journal journal-server …)");
    }
    Settings settings;
    // A name given twice keeps its later value, as the map's operator[] assigns over the earlier
    // one.
    for (std::string line; std::getline(stream, line);) {
        line = trimmed(line);
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || line.front() == ';' || equals == std::string::npos)
            continue;
        // Name and value are trimmed apart, so "DATABASE = 'x y' " stores "x y" under "DATABASE".
        settings[trimmed(line.substr(0, equals))] = unquoted(trimmed(line.substr(equals + 1)));
    }
    return settings;
}

void takeServiceDefaults(ServerOptions& options, const std::set<std::string>& given) {
    // Serving takes its options as given, and --database names the journal outright, so the file
    // is not even read.
    if (options.command == Command::Serve || given.contains("--database"))
        return;
    const bool dataDirectoryGiven = given.contains("--data-dir");
    const std::filesystem::path file = serviceDefaultsFile();
    std::optional<Settings> settings;
    try {
        settings = readSettings(file);
    } catch (const std::runtime_error&) {
        // With a folder named, the command need not know the service's: a user who cannot read its options is
        // not working on its journal.
        if (dataDirectoryGiven)
            return;
        throw;
    }
    if (!settings)
        return;
    // Without DATABASE the default follows DATA_DIR: DATA_DIR=/srv/j gives
    // "sqlite:/srv/j/journal.sqlite3".
    const std::filesystem::path dataDirectory = setting(*settings, "DATA_DIR").value_or(serviceDataDirectory);
    const std::string database =
        setting(*settings, "DATABASE").value_or("sqlite:" + (dataDirectory / "journal.sqlite3").string());
    // The check needs the service's folder and database, so it runs only after the file has been
    // read.
    if (dataDirectoryGiven) {
        checkDataDirectory(options.dataDirectory, dataDirectory, database, file);
        return;
    }
    options.dataDirectory = dataDirectory;
    options.database = database;
    if (const auto format = setting(*settings, "DATE_FORMAT"); format && !given.contains("--date-format"))
        options.dateFormat = *format;
    if (const auto format = setting(*settings, "TIME_FORMAT"); format && !given.contains("--time-format"))
        options.timeFormat = *format;
    // Taken whatever kind of database DATABASE names; an absent or empty PGPASSWORD leaves none.
    options.databasePassword = setting(*settings, "PGPASSWORD");
}

} // namespace journal::app
