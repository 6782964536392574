/*
 * Builds a RepairCard from a journal row, the server's view of the record, and the repairmen's and
 * machines' lists. Every value is read by field name through recordField. Each repairman's label
 * from the view is matched to a row of the repairmen's list. The inventory number is filled only
 * when exactly one machine has the record's title and workshop.
 */
#include "RepairCardSource.h"

#include "MachineRecords.h"

namespace journal {

QString recordField(const RecordTable& table, int row, const char* name) {
    return table.text(row, table.fieldIndex(QLatin1String(name)));
}

namespace {

// Empty parts are dropped, so a repairman without a patronymic gets "Surname Name" with no doubled
// space.
QString fullName(const RecordTable& repairmen, int row) {
    QStringList parts;
    for (const char* part : {"Surname", "Name", "Patronymic"})
        if (const QString text = recordField(repairmen, row, part); !text.isEmpty())
            parts.append(text);
    return parts.join(u' ');
}

// The server labels a repairman by full name, adding the profession (and the id) only to tell namesakes apart.
CrewMember crewMember(const QString& label, const RecordTable& repairmen) {
    for (int row = 0; row < repairmen.rowCount(); ++row) {
        const QString name = fullName(repairmen, row);
        const QString profession = recordField(repairmen, row, "Profession");
        // A label matches an exact full name N, or one that starts "N (P", where P is that row's
        // profession. The first matching row wins. An unmatched label is kept whole, with no
        // profession.
        if (label == name || label.startsWith(name + QStringLiteral(" (") + profession))
            return {name, profession};
    }
    return {label, {}};
}

QString inventoryOf(const QString& machine, const QString& workshop, const RecordTable& machines) {
    QString inventory;
    // Counts the matches, so two machines of the same title in one workshop leave the inventory
    // empty instead of picking one.
    int found = 0;
    for (int row = 0; row < machines.rowCount(); ++row)
        if (recordField(machines, row, "Title") == machine && recordField(machines, row, "TitleWorkshop") == workshop) {
            inventory = recordField(machines, row, "Inventory");
            ++found;
        }
    return found == 1 ? inventory : QString();
}

} // namespace

RepairCard makeRepairCard(const RecordTable& journal, int row, const ServiceView& view, const RecordTable& repairmen,
                          const RecordTable& machines) {
    RepairCard card;
    card.number = recordField(journal, row, "Id");
    card.machine = recordField(journal, row, "MachineTitle");
    card.workshop = recordField(journal, row, "WorkshopTitle");
    card.inventory = inventoryOf(card.machine, card.workshop, machines);
    card.description = view.description;
    for (const QString& label : view.repairmen)
        card.crew.push_back(crewMember(label, repairmen));
    card.start = recordField(journal, row, "TimeStart");
    const std::optional<QDateTime> started = journalTime(card.start);
    const std::optional<QDateTime> finished = journalTime(recordField(journal, row, "TimeFinish"));
    // The finish is filled only when it reads as a time, so a finish that does not read prints as
    // unfinished. The hours need both times to read.
    if (finished) {
        card.finish = recordField(journal, row, "TimeFinish");
        if (started)
            card.hours = static_cast<double>(started->secsTo(*finished)) / 3600;
    }
    return card;
}

} // namespace journal
