#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace journal::app {

// What the program is asked to do: serve the journal (no command word) or one of the commands beside serving.
enum class Command { Serve, Backup, Restore, Export, History, Undo, Import, Migrate, Report };

// The options of the commands that write a report: export, history and report.
struct ReportOptions {
    std::string from; // in the date format, as typed; history: empty for no bound
    std::string to;
    std::optional<std::string> machine;     // export
    std::optional<std::string> kind;        // history
    std::optional<std::string> id;          // history
    std::optional<std::string> pruneBefore; // history: delete the history before this date instead
    std::string by;                         // report: machine, workshop or month
    std::string format;                     // empty: the command's default
    std::optional<std::filesystem::path> output;
};

// The files of an import, a directory each, and how to take them.
struct ImportOptions {
    std::optional<std::filesystem::path> workshops;
    std::optional<std::filesystem::path> machines;
    std::optional<std::filesystem::path> repairmen;
    std::optional<std::filesystem::path> journal;
    std::string encoding; // empty: detected; utf-8 or windows-1251
    bool update = false;
};

// Where a migration copies the journal from and to, as --database takes a location.
struct MigrationOptions {
    std::string source;
    std::string target;
};

struct ServerOptions {
    Command command = Command::Serve;
    std::filesystem::path file; // backup: the copy to write; restore: the backup to put in place
    ReportOptions report;
    std::string change; // undo: the number of the change, as typed
    ImportOptions importing;
    MigrationOptions migration;
    bool dryRun = false; // undo, import
    std::string host = "127.0.0.1";
    int port = 8443;
    std::filesystem::path dataDirectory;
    std::string database;                        // empty: the SQLite file in the data directory
    std::optional<std::string> databasePassword; // the service's PGPASSWORD, for a command on its journal
    std::optional<std::filesystem::path> certificate;
    std::optional<std::filesystem::path> certificateKey;
    std::vector<std::string> certificateNames; // beside localhost, for the local CA's server certificate
    std::string accessKey = "QmWrTsXnPdKa";
    std::string dateFormat = "dd.MM.yyyy";
    std::string timeFormat = "HH:mm:ss";
    bool demo = false;
    bool compression = true;
    // The connections open at once from one address, and from all; the server's own limits when not given.
    std::optional<std::size_t> connectionsPerAddress;
    std::optional<std::size_t> connections;
    bool help = false;
};

// Throws std::invalid_argument with a message for the user, std::runtime_error when the key file or the service's
// options file cannot be used.
ServerOptions parseOptions(const std::vector<std::string>& arguments);

std::string usage();

} // namespace journal::app
