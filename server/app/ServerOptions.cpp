#include "app/ServerOptions.h"

#include "app/ServiceDefaults.h"
#include "tls/LocalCertificates.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <stdexcept>

namespace journal::app {
namespace {

std::filesystem::path defaultDataDirectory() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome != '\0')
        return std::filesystem::path(dataHome) / "repair-journal";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local/share/repair-journal";
}

void parseListen(const std::string& value, ServerOptions& options) {
    const std::size_t colon = value.rfind(':');
    int port = 0;
    const char* portBegin = value.data() + colon + 1;
    const char* portEnd = value.data() + value.size();
    if (colon == std::string::npos || colon == 0 || std::from_chars(portBegin, portEnd, port).ptr != portEnd ||
        port < 0 || port > 65535)
        throw std::invalid_argument("--listen takes HOST:PORT, for example 127.0.0.1:8443");
    options.host = value.substr(0, colon);
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']')
        options.host = options.host.substr(1, options.host.size() - 2);
    options.port = port;
}

bool isHostName(const std::string& name) {
    return !name.empty() && name.front() != '-' && name.front() != '.' &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; });
}

// Names separated by commas, blanks around them and empty ones left out.
std::vector<std::string> parseCertificateNames(const std::string& value) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    while (begin <= value.size()) {
        const std::size_t end = std::min(value.find(',', begin), value.size());
        const std::size_t first = value.find_first_not_of(' ', begin);
        if (first < end) {
            const std::string name = value.substr(first, value.find_last_not_of(' ', end - 1) - first + 1);
            if (!tls::isAddress(name) && !isHostName(name))
                throw std::invalid_argument("--cert-names takes host names and addresses separated by commas, not " +
                                            name);
            names.push_back(name);
        }
        begin = end + 1;
    }
    return names;
}

// The whole file is the key; the one line end that editors add is not part of it.
std::string readKeyFile(const std::filesystem::path& file) {
    const std::string refusal = "the key file " + file.string();
    if (std::filesystem::is_directory(file))
        throw std::runtime_error(refusal + " is a folder");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error(refusal + " cannot be read: " + std::strerror(errno));
    std::string key{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (key.ends_with('\n'))
        key.pop_back();
    if (key.ends_with('\r'))
        key.pop_back();
    if (key.empty())
        throw std::runtime_error(refusal + " is empty");
    if (key.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error(refusal + " must hold the key on one line");
    return key;
}

std::optional<Command> commandNamed(std::string_view word) {
    if (word == "backup")
        return Command::Backup;
    if (word == "restore")
        return Command::Restore;
    if (word == "export")
        return Command::Export;
    if (word == "history")
        return Command::History;
    if (word == "undo")
        return Command::Undo;
    if (word == "import")
        return Command::Import;
    if (word == "migrate")
        return Command::Migrate;
    if (word == "report")
        return Command::Report;
    return std::nullopt;
}

std::string commandName(Command command) {
    switch (command) {
    case Command::Backup:
        return "backup";
    case Command::Restore:
        return "restore";
    case Command::Export:
        return "export";
    case Command::History:
        return "history";
    case Command::Undo:
        return "undo";
    case Command::Import:
        return "import";
    case Command::Migrate:
        return "migrate";
    case Command::Report:
        return "report";
    case Command::Serve:
        break;
    }
    return "the server";
}

bool onOrOff(const std::string& name, const std::string& value) {
    if (value != "on" && value != "off")
        throw std::invalid_argument(name + " is on or off, not " + value);
    return value == "on";
}

std::size_t positiveCount(const std::string& name, const std::string& value) {
    std::size_t count = 0;
    const char* end = value.data() + value.size();
    if (std::from_chars(value.data(), end, count).ptr != end || value.empty() || count == 0)
        throw std::invalid_argument(name + " takes a whole number above 0, not " + value);
    return count;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The commands beside serving take the database and date options; the others are serving's or export's own.
void checkBelongs(const std::string& name, Command command) {
    if (command != Command::Serve &&
        isOneOf(name, {"--listen", "--cert", "--cert-key", "--cert-names", "--key", "--key-file", "--demo",
                       "--compression", "--connections", "--connections-per-address"}))
        throw std::invalid_argument(name + " is an option of the server, not of " + commandName(command));
    const bool reports = command == Command::Export || command == Command::History || command == Command::Report;
    if (!reports && isOneOf(name, {"--format", "--output"}))
        throw std::invalid_argument(name + " is an option of export, history and report, not of " +
                                    commandName(command));
    if (!reports && command != Command::Migrate && isOneOf(name, {"--from", "--to"}))
        throw std::invalid_argument(name + " is an option of export, history, report and migrate, not of " +
                                    commandName(command));
    if (command != Command::Report && name == "--by")
        throw std::invalid_argument(name + " is an option of report, not of " + commandName(command));
    if (command == Command::Migrate && isOneOf(name, {"--database", "--data-dir"}))
        throw std::invalid_argument("migrate takes the databases as --from LOCATION and --to LOCATION, not " + name);
    if (command != Command::Export && name == "--machine")
        throw std::invalid_argument(name + " is an option of export, not of " + commandName(command));
    if (command != Command::History && isOneOf(name, {"--kind", "--id", "--prune-before"}))
        throw std::invalid_argument(name + " is an option of history, not of " + commandName(command));
    if (command != Command::Undo && command != Command::Import && name == "--dry-run")
        throw std::invalid_argument(name + " is an option of undo and import, not of " + commandName(command));
    if (command != Command::Import &&
        isOneOf(name, {"--workshops", "--machines", "--repairmen", "--journal", "--update", "--encoding"}))
        throw std::invalid_argument(name + " is an option of import, not of " + commandName(command));
}

void checkHistory(const ReportOptions& report) {
    if (report.format != "text" && report.format != "csv")
        throw std::invalid_argument("--format is text or csv");
    if (report.kind && !isOneOf(*report.kind, {"service", "machine", "workshop", "repairman"}))
        throw std::invalid_argument("--kind is service, machine, workshop or repairman");
    if (report.id && !report.kind)
        throw std::invalid_argument("--id needs --kind: ids are numbered apart for each kind");
    if (report.pruneBefore && (!report.from.empty() || !report.to.empty() || report.kind || report.output))
        throw std::invalid_argument("--prune-before goes alone: it deletes history, it does not list it");
}

void checkReliabilityReport(const ReportOptions& report) {
    if (report.from.empty() || report.to.empty())
        throw std::invalid_argument("report needs --from DATE and --to DATE");
    if (!isOneOf(report.by, {"machine", "workshop", "month"}))
        throw std::invalid_argument("--by is machine, workshop or month, not " + report.by);
    if (!isOneOf(report.format, {"text", "csv", "xlsx"}))
        throw std::invalid_argument("--format is text, csv or xlsx");
    if (report.format == "xlsx" && !report.output)
        throw std::invalid_argument("--format xlsx needs --output FILE");
}

void checkComplete(const ServerOptions& options) {
    if (options.command == Command::Backup && options.file.empty())
        throw std::invalid_argument("backup needs the FILE to write");
    if (options.command == Command::Restore && options.file.empty())
        throw std::invalid_argument("restore needs the backup FILE to put in place");
    if (options.command == Command::Undo && options.change.empty())
        throw std::invalid_argument("undo needs the number of the CHANGE, as history lists it");
    if (options.command == Command::History)
        checkHistory(options.report);
    const MigrationOptions& migration = options.migration;
    if (options.command == Command::Migrate && (migration.source.empty() || migration.target.empty()))
        throw std::invalid_argument("migrate needs --from LOCATION and --to LOCATION");
    if (options.command == Command::Migrate && migration.source == migration.target)
        throw std::invalid_argument("migrate copies a journal into another database, not into the one it is in");
    const ImportOptions& importing = options.importing;
    if (options.command == Command::Import && !importing.workshops && !importing.machines && !importing.repairmen &&
        !importing.journal)
        throw std::invalid_argument("import needs at least one of --workshops, --machines, --repairmen, --journal");
    if (!importing.encoding.empty() && importing.encoding != "utf-8" && importing.encoding != "windows-1251")
        throw std::invalid_argument("--encoding is utf-8 or windows-1251");
    if (options.command == Command::Report)
        return checkReliabilityReport(options.report);
    if (options.command != Command::Export)
        return;
    const ReportOptions& exported = options.report;
    if (exported.from.empty() || exported.to.empty())
        throw std::invalid_argument("export needs --from DATE and --to DATE");
    if (exported.format != "csv" && exported.format != "xlsx")
        throw std::invalid_argument("--format is csv or xlsx");
    if (exported.format == "xlsx" && !exported.output)
        throw std::invalid_argument("--format xlsx needs --output FILE");
}

} // namespace

std::string usage() {
    return R"(Usage: journal-server [options]
  or:  journal-server backup [options] FILE
  or:  journal-server restore [options] FILE
  or:  journal-server export --from DATE --to DATE [--machine ID] [--format csv|xlsx] [--output FILE] [options]
  or:  journal-server history [--from DATE] [--to DATE] [--kind KIND] [--id ID] [--format text|csv] [options]
  or:  journal-server history --prune-before DATE [options]
  or:  journal-server undo CHANGE [--dry-run] [options]
  or:  journal-server import [--workshops FILE] [--machines FILE] [--repairmen FILE] [--journal FILE] [options]
  or:  journal-server migrate --from LOCATION --to LOCATION [options]
  or:  journal-server report --from DATE --to DATE [--by machine|workshop|month] [--format text|csv|xlsx] [options]

The repair journal server: answers the journal client over HTTPS at https://HOST:PORT/api/index.
With a command word it backs up, restores, exports, lists the history, undoes a change, imports spreadsheets or
moves the journal to another database instead, and then exits;
the commands take
--database, --data-dir, --date-format and --time-format as the server does. Given neither --database nor --data-dir,
they work on the service's journal: DATABASE, DATA_DIR, DATE_FORMAT, TIME_FORMAT and PGPASSWORD (unless the
environment has one) of its options file /etc/default/journal-server, or of the file JOURNAL_SERVER_DEFAULTS names,
where it exists; a --data-dir of the service's folder is refused while the service serves another database.

Options:
  --listen HOST:PORT      address to listen on (default 127.0.0.1:8443; [::1]:8443 or [::]:8443 for IPv6)
  --database LOCATION     sqlite:PATH or a PostgreSQL URL postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
                          (default sqlite:DATA-DIR/journal.sqlite3)
  --data-dir DIR          where the SQLite database and the local certificates live
                          (default $XDG_DATA_HOME/repair-journal, else ~/.local/share/repair-journal)
  --cert FILE             server certificate (PEM); with --cert-key. Without them the server makes a local CA and
                          a certificate for localhost, 127.0.0.1, ::1 and --cert-names in DATA-DIR/tls/ (clients
                          trust DATA-DIR/tls/ca.pem)
  --cert-key FILE         private key of --cert (PEM)
  --cert-names NAMES      host names and addresses, separated by commas, that the local certificate is for beside
                          localhost, 127.0.0.1 and ::1: the names the workstations reach the server by. The local CA
                          keeps its key (DATA-DIR/tls/ca.key) and issues a new certificate when one is missing
  --key ACCESSKEY         the access key clients send (default QmWrTsXnPdKa)
  --key-file FILE         read the access key from FILE, one line; unlike --key it stays out of the process list
  --date-format PATTERN   date form clients send and read (default dd.MM.yyyy)
  --time-format PATTERN   time form clients send and read (default HH:mm:ss)
                          patterns: d dd M MM yy yyyy H HH h hh m mm s ss AP ap, 'quoted text', other characters as is
  --compression on|off    send answers of 1 KiB and more gzip-compressed to clients that take it: the journal client
                          (Accept-Encoding: UTF-8) and any that lists gzip (default on; off for diagnosis)
  --connections-per-address N
                          connections open at once from one address (default 256; a plant's workstations behind
                          one NAT address share it); more are closed as soon as they come
  --connections N         connections open at once from all addresses (default 4096); past it only an address
                          holding fewer than 4 gets in (256 more at most)
  --demo                  fill an empty database with a small demo plant
  --help                  show this text

Commands:
  backup FILE             write a consistent copy of the journal to FILE, which must not exist, while servers go on
                          serving. SQLite: its online backup, checked with quick_check. PostgreSQL: pg_dump
                          --format=custom where pg_dump is installed (restore that with pg_restore). The copy is
                          written under a temporary name and gets the name FILE only when complete
  restore FILE            put the backup FILE in the place of the SQLite database. Refused while a server, a backup
                          or an export uses the database. FILE must pass SQLite's integrity check and be a journal of
                          a schema version this server knows; it is migrated to the current one. The replaced database
                          is kept beside it as DATABASE.replaced-YYYYMMDD-HHMMSS. A PostgreSQL journal is restored
                          with pg_restore
  export                  the journal records whose repair started from --from to --to, both days included, ordered
                          by start: id, machine, inventory number, workshop, description, repairmen, start, finish
                          (in the date and time forms) and the duration in hours, empty while unfinished; then the
                          downtime of each machine over the period (finished repairs) and its total
    --from DATE           first day of the period, in the date form
    --to DATE             last day of the period, in the date form
    --machine ID          only the history of the machine with this id
    --format csv|xlsx     csv (default): UTF-8 with a byte order mark, ';' between quoted fields, CRLF line ends,
                          hours with a decimal comma, as spreadsheets in Russian locales open it without asking; the
                          downtime follows after an empty line. xlsx: the sheets Журнал and Простой по оборудованию,
                          hours as numbers; needs --output
    --output FILE         write to FILE, replaced only when complete (default: standard output)
  history                 every change of the journal, machines, workshops and repairmen, oldest first: its number,
                          time (the server's local time), the client's address ("—" for none), what happened
                          ("добавлена запись журнала №5", "изменено оборудование №7", "удалён работник №3", ...),
                          kind, id and the content: for an edit each changed field as «old» → «new». Changes made
                          beside the server with sqlite3 or psql are listed too, marked (напрямую в базе)
    --from DATE           only changes from this day on (the server's local days, in the date form)
    --to DATE             only changes up to this day, included
    --kind KIND           only changes of service (journal records), machine, workshop or repairman
    --id ID               only changes of the record with this id; needs --kind
    --format text|csv     text (default): a line a change. csv: the export's form (UTF-8 with a byte order mark,
                          ';', CRLF), a row a change
    --output FILE         write to FILE, replaced only when complete (default: standard output)
    --prune-before DATE   delete the history of changes made before this day instead; the pruning is itself
                          listed afterwards
  undo CHANGE             take back the change numbered CHANGE in the history while servers go on serving: an
                          added record is deleted, an edited one gets its content from before the edit back, a
                          deleted one comes back under its old id with its crew. Refused, with the reason and the
                          change in the way, when the record changed again since (undo that change first), when an
                          added record is referred to since, or when a record that a deleted or edited one refers to
                          has been deleted since. The undo is itself a change in the history and can be undone.
                          Exit status 0 done, 1 refused or failed, 2 wrong options
    --dry-run             say whether the change can be undone, and change nothing
  import                  bring workshops, machines, repairmen and journal records in from CSV files as spreadsheets
                          in a Russian locale write them (UTF-8 with or without a byte order mark, or Windows-1251;
                          ';', ',' or a tab between fields, taken from the header line; quoted fields with line
                          breaks), while servers go on serving. Columns are found by their headers in any order, case
                          aside: workshops Название, Описание, Дата постройки (in the date form); machines Название,
                          Описание, Инвентарный номер, Цех (корпус) (the workshop's title); repairmen Фамилия, Имя,
                          Отчество, Профессия; the journal the columns export writes: Оборудование and Инв. номер (the
                          machine by inventory number, else by title, Цех where titles repeat), Описание, Ремонтники
                          (full names separated by ',' or ';'), Начало and Окончание (date and time in their forms,
                          Окончание empty while unfinished); it ends at the first empty line, so an export imports
                          back. Other columns are ignored and named. A record already there (a workshop by title, a
                          machine by inventory number or, without one, by title and workshop, a repairman by full
                          name; case, Ё/Е and blanks around aside; a journal record of the same machine, start and
                          description) is not added again, so a second import of the same files changes nothing. Every
                          row is checked as the server checks a client's record; any bad row and nothing is imported:
                          each is reported with its file, line and reason. All files go in one transaction, in the
                          order workshops, machines, repairmen, journal, and every record added or updated is in the
                          history as changed by "import". The counts go to standard error. Exit status 0 done, 1 bad
                          rows or failed, 2 wrong options
    --workshops FILE      the workshops
    --machines FILE       the machines; their workshops may come from --workshops of the same call
    --repairmen FILE      the repairmen
    --journal FILE        the journal records; their machines and repairmen may come from the same call
    --update              give a workshop, machine or repairman already there the file's fields instead of leaving
                          it as it is
    --encoding ENCODING   utf-8 or windows-1251 instead of detecting it
    --dry-run             check and count everything, and change nothing
  migrate                 copy the whole journal (workshops, machines, repairmen, journal records with their crews,
                          the history; ids and change numbers kept) from one database into another, SQLite to
                          PostgreSQL or back, while servers go on serving the source: it is read as it was when the
                          copy began. The target must hold no records; it is written in one transaction, so a
                          migration stopped midway leaves it empty. Then every list a client asks for (the journal,
                          the directories, the record editor's lists) is read from both and compared byte for byte;
                          any difference is reported and nothing is kept. The counts go to standard error. Exit
                          status 0 done, 1 refused or failed, 2 wrong options
    --from LOCATION       the database the journal is in, as --database takes it
    --to LOCATION         the database to copy it into: an empty PostgreSQL database or schema, or a SQLite file
                          that does not exist yet or holds no records
  report                  the reliability of each machine over the days from --from to --to, both included (up to
                          now when the period reaches it): every journal record is a stoppage from its start to its
                          finish (an unfinished one until the period's end), clipped to the period, those of one
                          machine that overlap or touch merged into one repair. Ремонтов counts them, Не закончено
                          those holding an unfinished record, Простой their hours; MTTR = downtime / repairs, MTBF =
                          (period - downtime) / repairs, Коэффициент готовности = (period - downtime) / period in
                          percent (SMRP 3.5.1 and 3.5.2, EN 15341's availability on calendar time; the journal holds
                          no kind of repair, so every record counts as a stoppage). Workshops, months and the total
                          sum repairs, downtime and uptime over their machines first. Every machine is listed, those
                          without repairs too; the last row, Итого, is the whole period's plant. Exit status 0 done,
                          1 failed, 2 wrong options or period (one that starts in the future among them)
    --from DATE           first day of the period, in the date form
    --to DATE             last day of the period, in the date form
    --by GROUPING         machine (default; longest downtime first), workshop or month
    --format FORMAT       text (default): an aligned table, "—" for a figure without repairs. csv: the export's form,
                          two decimals with a comma, an undefined figure empty. xlsx: one sheet; needs --output
    --output FILE         write to FILE, replaced only when complete (default: standard output)
)";
}

ServerOptions parseOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    std::optional<std::string> key;
    std::optional<std::filesystem::path> keyFile;
    std::set<std::string> given;
    std::size_t first = 0;
    if (!arguments.empty())
        if (const auto command = commandNamed(arguments.front())) {
            options.command = *command;
            first = 1;
        }
    for (std::size_t i = first; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        if (!name.starts_with("-")) {
            if (options.command == Command::Undo && options.change.empty()) {
                options.change = name;
                continue;
            }
            if ((options.command != Command::Backup && options.command != Command::Restore) || !options.file.empty())
                throw std::invalid_argument("unexpected argument " + name);
            options.file = name;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(name + " needs a value");
            return arguments[++i];
        };
        checkBelongs(name, options.command);
        given.insert(name);
        if (name == "--help" || name == "-h")
            options.help = true;
        else if (name == "--demo")
            options.demo = true;
        else if (name == "--listen")
            parseListen(value(), options);
        else if (name == "--database")
            options.database = value();
        else if (name == "--data-dir")
            options.dataDirectory = value();
        else if (name == "--cert")
            options.certificate = value();
        else if (name == "--cert-key")
            options.certificateKey = value();
        else if (name == "--cert-names")
            options.certificateNames = parseCertificateNames(value());
        else if (name == "--key")
            key = value();
        else if (name == "--key-file")
            keyFile = value();
        else if (name == "--compression")
            options.compression = onOrOff(name, value());
        else if (name == "--connections")
            options.connections = positiveCount(name, value());
        else if (name == "--connections-per-address")
            options.connectionsPerAddress = positiveCount(name, value());
        else if (name == "--date-format")
            options.dateFormat = value();
        else if (name == "--time-format")
            options.timeFormat = value();
        else if (name == "--from")
            (options.command == Command::Migrate ? options.migration.source : options.report.from) = value();
        else if (name == "--to")
            (options.command == Command::Migrate ? options.migration.target : options.report.to) = value();
        else if (name == "--machine")
            options.report.machine = value();
        else if (name == "--kind")
            options.report.kind = value();
        else if (name == "--id")
            options.report.id = value();
        else if (name == "--prune-before")
            options.report.pruneBefore = value();
        else if (name == "--format")
            options.report.format = value();
        else if (name == "--by")
            options.report.by = value();
        else if (name == "--output")
            options.report.output = value();
        else if (name == "--dry-run")
            options.dryRun = true;
        else if (name == "--workshops")
            options.importing.workshops = value();
        else if (name == "--machines")
            options.importing.machines = value();
        else if (name == "--repairmen")
            options.importing.repairmen = value();
        else if (name == "--journal")
            options.importing.journal = value();
        else if (name == "--encoding")
            options.importing.encoding = value();
        else if (name == "--update")
            options.importing.update = true;
        else
            throw std::invalid_argument("unknown option " + name);
    }
    if (options.certificate.has_value() != options.certificateKey.has_value())
        throw std::invalid_argument("--cert and --cert-key go together");
    if (options.certificate && !options.certificateNames.empty())
        throw std::invalid_argument("--cert-names are for the local certificate: a --cert names its hosts itself");
    if (key && keyFile)
        throw std::invalid_argument("--key and --key-file exclude each other");
    if (key && key->empty())
        throw std::invalid_argument("--key must not be empty");
    if (options.report.format.empty())
        options.report.format =
            options.command == Command::History || options.command == Command::Report ? "text" : "csv";
    if (options.report.by.empty())
        options.report.by = "machine";
    if (key)
        options.accessKey = *key;
    if (keyFile)
        options.accessKey = readKeyFile(*keyFile);
    if (options.help)
        return options;
    checkComplete(options);
    takeServiceDefaults(options, given);
    if (options.dataDirectory.empty())
        options.dataDirectory = defaultDataDirectory();
    if (options.database.empty())
        options.database = "sqlite:" + (options.dataDirectory / "journal.sqlite3").string();
    return options;
}

} // namespace journal::app
