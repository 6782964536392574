/*
 * Selects one machine's repairs that overlap a report period and copies them row by row into
 * another table. journalTime reads the journal's "date time" texts. intersects applies it to a
 * row's start and finish. copyMachineRecords filters on the machine and workshop titles, then on
 * the overlap, and copies every field.
 */
#include "MachineRecords.h"

#include "RegionalFormats.h"

namespace journal {

std::optional<QDateTime> journalTime(const QString& text) {
    // Splits at the first space: the date is everything before it and the time everything after,
    // so a text with no space, such as a bare date, gives none.
    const qsizetype space = text.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    const QDate date = RegionalFormats::parseDate(text.left(space));
    const QTime time = RegionalFormats::parseTime(text.mid(space + 1));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

namespace {

bool intersects(const RecordTable& journal, int row, const ReportPeriod& period) {
    const int start = journal.fieldIndex(QStringLiteral("TimeStart"));
    const int finish = journal.fieldIndex(QStringLiteral("TimeFinish"));
    const std::optional<QDateTime> started = journalTime(journal.text(row, start));
    if (!started)
        return false;
    // The overlap is taken in time, with the period's end at midnight after its last day: a repair
    // starting at 23:59 of the last day counts, and one starting at that midnight does not.
    const QDateTime periodStart(period.from, QTime(0, 0));
    const QDateTime periodEnd(period.to.addDays(1), QTime(0, 0));
    // An unfinished repair ("null" or no finish) still stands.
    const std::optional<QDateTime> finished = journalTime(journal.text(row, finish));
    return *started < periodEnd && (!finished || *finished > periodStart);
}

} // namespace

void copyMachineRecords(const RecordTable& journal, const MachineTitles& machine, const ReportPeriod& period,
                        RecordTable& into) {
    const RecordTable::Batch batch(into);
    if (!into.isOpen())
        into.open();
    into.emptyTable();
    const int machineField = journal.fieldIndex(QStringLiteral("MachineTitle"));
    const int workshopField = journal.fieldIndex(QStringLiteral("WorkshopTitle"));
    const int fields = static_cast<int>(journal.fields().size());
    for (int row = 0; row < journal.rowCount(); ++row) {
        if (journal.text(row, machineField) != machine.machine ||
            journal.text(row, workshopField) != machine.workshop || !intersects(journal, row, period))
            continue;
        into.append();
        for (int field = 0; field < fields; ++field)
            into.setField(field, journal.isNull(row, field) ? std::nullopt : std::optional(journal.text(row, field)));
        into.post();
    }
}

} // namespace journal
