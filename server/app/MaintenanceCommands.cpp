/*
 * Runs the server's commands beside serving: export, the reliability report, history listing and
 * pruning, undo, import, migration, backup and restore. runMaintenanceCommand dispatches on the
 * command. Each database command here parses its options first, then takes a shared lock on an
 * existing SQLite file and opens the database; the writing commands commit only after their checks
 * pass. Reports go through writeOutput or writeReport to standard output or a file. Counts and
 * messages go to standard error, except undo's result, which goes to standard output.
 */
#include "app/MaintenanceCommands.h"

#include "history/HistoryReport.h"
#include "history/Undo.h"
#include "import/Importer.h"
#include "maintenance/Backup.h"
#include "maintenance/CsvWriter.h"
#include "maintenance/DatabaseLock.h"
#include "maintenance/ExportQuery.h"
#include "maintenance/PendingFile.h"
#include "maintenance/ReliabilitySheet.h"
#include "maintenance/Restore.h"
#include "maintenance/SqliteFile.h"
#include "maintenance/XlsxWriter.h"
#include "migration/JournalCopy.h"
#include "migration/ListComparison.h"
#include "storage/ConnectionPool.h"
#include "storage/Transaction.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>

namespace journal::app {
namespace {

// Any text the server's date format does not read ends the command with an error naming the
// option, the text and the expected pattern.
Date parseDate(const ServerFormats& formats, const std::string& option, const std::string& text,
               const std::string& pattern) {
    const auto date = formats.parseDate(text);
    if (!date)
        throw std::invalid_argument(option + " " + text + " is not a date of the form " + pattern);
    return *date;
}

storage::RecordId positiveNumber(const std::string& option, const std::string& text, const std::string& what) {
    long long number = 0;
    // The whole text must be digits: "12a" stops early and "+5" stops at once, so both fail. ""
    // needs its own test because an empty parse ends where it started. An out-of-range value
    // leaves number at 0, and 0 or a negative is refused.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ptr != text.data() + text.size() ||
        text.empty() || number <= 0)
        throw std::invalid_argument(option + " takes " + what + ", not " + text);
    return number;
}

maintenance::ExportPeriod exportPeriod(const ServerOptions& options, const ServerFormats& formats) {
    const ReportOptions& exported = options.report;
    maintenance::ExportPeriod period{parseDate(formats, "--from", exported.from, options.dateFormat),
                                     parseDate(formats, "--to", exported.to, options.dateFormat), std::nullopt};
    // The test is strict, so --from equal to --to is accepted as one day; only a reversed pair is
    // refused.
    if (period.to < period.from)
        throw std::invalid_argument("--to " + exported.to + " is before --from " + exported.from);
    if (exported.machine)
        period.machine = positiveNumber("--machine", *exported.machine, "the id of a machine");
    return period;
}

// Writes with `write` to standard output, or to the file of --output, which gets its name only when complete.
void writeOutput(const ReportOptions& report, const std::function<void(std::ostream&)>& write) {
    if (!report.output) {
        write(std::cout);
        std::cout.flush();
        // Write errors on standard output may show only on flushing, so the stream is checked
        // after the flush.
        if (!std::cout)
            throw std::runtime_error(std::string("не записывается стандартный вывод: ") + std::strerror(errno));
        return;
    }
    maintenance::PendingFile file(*report.output);
    std::ofstream out(file.path(), std::ios::binary);
    if (!out)
        throw std::runtime_error("не создаётся " + file.path().string() + ": " + std::strerror(errno));
    write(out);
    // Closing before the check catches errors in the last buffered write; a throw here or inside
    // write leaves publish uncalled.
    out.close();
    if (!out)
        throw std::runtime_error("не записывается " + file.path().string() + ": " + std::strerror(errno));
    file.publish();
}

void writeReport(const std::vector<maintenance::Sheet>& sheets, const ReportOptions& exported) {
    if (exported.format == "xlsx") {
        // xlsx is written by its own writer straight to a path, so it always goes through the
        // --output file and never to standard output.
        maintenance::PendingFile file(*exported.output);
        maintenance::writeXlsx(sheets, file.path());
        file.publish();
        return;
    }
    writeOutput(exported, [&sheets](std::ostream& out) { maintenance::writeCsv(sheets, out); });
}

// Opening a missing SQLite file would make an empty journal; a command beside serving works on one that exists,
// and holds it so that no restore replaces it meanwhile.
void lockExistingDatabase(std::string_view location, std::optional<maintenance::DatabaseLock>& lock) {
    // Only a SQLite location yields a path; any other database is neither checked nor locked here.
    if (const auto path = maintenance::sqlitePath(location)) {
        if (!std::filesystem::is_regular_file(*path))
            throw std::runtime_error("базы " + path->string() + " нет");
        // Callers declare the lock before the database, so the database is destroyed first and the
        // lock outlives its connections.
        lock.emplace(*path, maintenance::DatabaseLock::Use::Sharing);
    }
}

int exportJournal(const ServerOptions& options) {
    const ServerFormats formats(options.dateFormat, options.timeFormat);
    const maintenance::ExportPeriod period = exportPeriod(options, formats);
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    // The journal is read once; both the report and the counts printed below come from it.
    const auto journal = maintenance::readJournal(*database->acquire(), period);
    writeReport(maintenance::journalReport(journal, formats), options.report);
    std::cerr << "Выгружено записей журнала: " << journal.repairs.size()
              << ", оборудования: " << journal.machines.size()
              << (options.report.output ? "; файл " + options.report.output->string() : "") << "." << std::endl;
    return 0;
}

maintenance::ReliabilityRows reliabilityRows(const std::string& by) {
    // Any value other than "workshop" or "month", an empty one included, gives rows by machine.
    if (by == "workshop")
        return maintenance::ReliabilityRows::ByWorkshop;
    return by == "month" ? maintenance::ReliabilityRows::ByMonth : maintenance::ReliabilityRows::ByMachine;
}

int reportReliability(const ServerOptions& options) {
    const ServerFormats formats(options.dateFormat, options.timeFormat);
    const ReportOptions& report = options.report;
    const reliability::ReportPeriod period(parseDate(formats, "--from", report.from, options.dateFormat),
                                           parseDate(formats, "--to", report.to, options.dateFormat),
                                           utcToLocal(currentUtc()), formats);
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    storage::Transaction transaction(*database, false);
    const maintenance::Sheet sheet = maintenance::reliabilitySheet(
        reliability::reliabilityReport(reliability::readPlant(transaction.sql(), period), period),
        reliabilityRows(report.by));
    // Text goes only through writeOutput; any other format goes through writeReport as a one-sheet
    // report, which writes xlsx or else csv.
    if (report.format == "text")
        writeOutput(report, [&sheet](std::ostream& out) { maintenance::writeTextTable(sheet, out); });
    else
        writeReport({sheet}, report);
    return 0;
}

history::HistoryFilter historyFilter(const ServerOptions& options, const ServerFormats& formats) {
    const ReportOptions& report = options.report;
    history::HistoryFilter filter;
    if (!report.from.empty())
        filter.from = localToUtc({parseDate(formats, "--from", report.from, options.dateFormat), {0, 0, 0}});
    if (!report.to.empty())
        filter.to = localToUtc({parseDate(formats, "--to", report.to, options.dateFormat), {23, 59, 59}});
    // The order is checked only when both ends are given, and after the conversion to UTC.
    if (filter.from && filter.to && *filter.to < *filter.from)
        throw std::invalid_argument("--to " + report.to + " is before --from " + report.from);
    filter.kind = report.kind;
    if (report.id)
        filter.id = positiveNumber("--id", *report.id, "the id of a record");
    return filter;
}

int pruneHistory(const ServerOptions& options, const ServerFormats& formats) {
    const std::string& text = *options.report.pruneBefore;
    // The cut is midnight, local time, at the start of the given day, turned to UTC.
    const DateTime before = localToUtc({parseDate(formats, "--prune-before", text, options.dateFormat), {0, 0, 0}});
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    storage::Transaction transaction(*database, true);
    const long long deleted = history::pruneHistory(transaction.sql(), before);
    // Commits at once: pruning has no dry run.
    transaction.commit();
    std::cerr << "Из истории удалено изменений до " << text << ": " << deleted << "." << std::endl;
    return 0;
}

int listHistory(const ServerOptions& options) {
    const ServerFormats formats(options.dateFormat, options.timeFormat);
    // --prune-before turns the history command into pruning; the listing filters are then not
    // read.
    if (options.report.pruneBefore)
        return pruneHistory(options, formats);
    history::HistoryFilter filter = historyFilter(options, formats);
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    storage::Transaction transaction(*database, false);
    const history::HistoryReport report(transaction.sql(), std::move(filter), formats);
    writeOutput(options.report, [&](std::ostream& out) {
        if (options.report.format == "csv")
            report.writeCsv(out);
        else
            report.writeText(out);
    });
    transaction.commit();
    return 0;
}

// Exit 1 when refused: the message says why, and which change stands in the way.
int undo(const ServerOptions& options) {
    const long long number = positiveNumber("undo", options.change, "the number of a change");
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    storage::Transaction transaction(*database, true);
    std::string undone;
    try {
        // A refusal leaves the transaction uncommitted and exits 1 with the refusal's message.
        undone = history::undoChange(transaction.sql(), number);
    } catch (const history::UndoRefused& refusal) {
        std::cerr << refusal.what() << std::endl;
        return 1;
    }
    // With --dry-run the undo runs inside the transaction and is reported, but it is never
    // committed.
    if (options.dryRun) {
        std::cout << "Можно отменить " << undone << "; ничего не изменено (--dry-run)." << std::endl;
        return 0;
    }
    transaction.commit();
    std::cout << "Отменено " << undone << "." << std::endl;
    return 0;
}

importing::ImportFiles importFiles(const ImportOptions& options) {
    importing::ImportFiles files{options.workshops, options.machines, options.repairmen, options.journal};
    files.update = options.update;
    // Any other encoding text leaves the encoding that ImportFiles starts with.
    if (options.encoding == "utf-8")
        files.encoding = importing::CsvEncoding::Utf8;
    else if (options.encoding == "windows-1251")
        files.encoding = importing::CsvEncoding::Windows1251;
    return files;
}

// Exit 1 with every bad row reported, nothing imported.
int importFromFiles(const ServerOptions& options) {
    const ServerFormats formats(options.dateFormat, options.timeFormat);
    std::optional<maintenance::DatabaseLock> lock;
    lockExistingDatabase(options.database, lock);
    const auto database = storage::openDatabase(options.database);
    storage::Transaction transaction(*database, true);
    const importing::ImportReport report =
        importing::importRecords(transaction.sql(), importFiles(options.importing), formats);
    // Notes and problems are all printed before the decision, so every bad row is reported in one
    // run.
    for (const std::string& note : report.notes)
        std::cerr << note << '\n';
    for (const std::string& problem : report.problems)
        std::cerr << problem << '\n';
    if (!report.problems.empty()) {
        std::cerr << "Ничего не импортировано: исправьте названное выше и повторите." << std::endl;
        return 1;
    }
    for (const importing::KindCount& count : report.counts)
        std::cerr << count.kind << ": добавлено " << count.added << ", обновлено " << count.updated
                  << ", оставлено как было " << count.unchanged << ".\n";
    // A dry run reports the counts as if imported, then returns without committing.
    if (options.dryRun) {
        std::cerr << "Проверка (--dry-run): ничего не изменено." << std::endl;
        return 0;
    }
    transaction.commit();
    std::cerr << "Импорт завершён." << std::endl;
    return 0;
}

std::string listed(const std::vector<migration::CopiedRows>& counts) {
    std::string text;
    // Joins the counts as "what: rows" with commas: entries a with 3 rows and b with 2 give "a: 3,
    // b: 2".
    for (const migration::CopiedRows& count : counts)
        text += (text.empty() ? "" : ", ") + std::string(count.what) + ": " + std::to_string(count.rows);
    return text;
}

// Exit 1 when the target holds records or the copy does not answer as the source does; the target is then as it was.
int migrateJournal(const ServerOptions& options) {
    const ServerFormats formats(options.dateFormat, options.timeFormat);
    const MigrationOptions& migration = options.migration;
    std::optional<maintenance::DatabaseLock> sourceLock;
    // The source must exist; lockExistingDatabase refuses a missing SQLite file.
    lockExistingDatabase(migration.source, sourceLock);
    // The source first: a source that cannot be read leaves no trace of the target.
    const auto source = storage::openDatabase(migration.source);
    std::optional<maintenance::DatabaseLock> targetLock;
    // The target is locked when it is a SQLite file but, unlike the source, it need not exist yet;
    // a missing file opens as an empty journal.
    if (const auto path = maintenance::sqlitePath(migration.target))
        targetLock.emplace(*path, maintenance::DatabaseLock::Use::Sharing);
    const auto target = storage::openDatabase(migration.target);
    // One source transaction spans both the copy and the comparison, so both work from the same
    // state of the source.
    storage::Transaction snapshot(*source, false);
    storage::Transaction copy(*target, true);
    // A target holding any rows is refused before anything is written, and listed names what it
    // holds.
    if (const auto held = migration::heldRows(copy.sql()); !held.empty()) {
        std::cerr << "Ничего не перенесено: в базе назначения уже есть записи (" << listed(held)
                  << "). Перенос делается только в пустую базу." << std::endl;
        return 1;
    }
    const auto copied = migration::copyJournal(snapshot.sql(), copy.sql());
    // The copy's answers to the listing commands are compared with the source's. On a difference
    // the transaction is left uncommitted, and the byte offset and an excerpt from each side are
    // printed.
    if (const auto mismatch = migration::compareLists(snapshot.sql(), copy.sql(), formats)) {
        std::cerr << "Ничего не перенесено: ответ «" << mismatch->command << "» копии расходится с исходным с байта "
                  << mismatch->offset << ".\nИсходная база: …" << mismatch->source << "…\nКопия:          …"
                  << mismatch->target << "…" << std::endl;
        return 1;
    }
    copy.commit();
    std::cerr << "Перенесено: " << listed(copied) << ".\nСписки журнала, оборудования, цехов, работников и выбора в "
              << "редакторе записи совпадают байт в байт." << std::endl;
    return 0;
}

} // namespace

int runMaintenanceCommand(const ServerOptions& options) {
    // libpq and pg_dump read the password from the environment; one given there goes first.
    if (options.databasePassword)
        ::setenv("PGPASSWORD", options.databasePassword->c_str(), 0);
    switch (options.command) {
    case Command::Backup:
        // Backup and restore print their own result text and need no lock or transaction here.
        std::cerr << maintenance::backupDatabase(options.database, options.file) << std::endl;
        return 0;
    case Command::Restore:
        std::cerr << maintenance::restoreDatabase(options.file, options.database) << std::endl;
        return 0;
    case Command::Export:
        return exportJournal(options);
    case Command::History:
        return listHistory(options);
    case Command::Undo:
        return undo(options);
    case Command::Import:
        return importFromFiles(options);
    case Command::Migrate:
        return migrateJournal(options);
    case Command::Report:
        return reportReliability(options);
    // Serving is not a maintenance command, so it falls through to exit code 2.
    case Command::Serve:
        break;
    }
    return 2;
}

} // namespace journal::app
