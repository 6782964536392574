#pragma once

#include "history/HistoryLog.h"
#include "maintenance/ExportReport.h"

#include <ostream>

namespace journal::history {

// The history as a person reads it, oldest first: number, time (the server's local time, in its forms), the
// client's address, what happened, kind, id and the content that changed.
class HistoryReport {
public:
    HistoryReport(storage::SqlConnection& sql, HistoryFilter filter, const ServerFormats& formats)
        : sql_(sql)
        , filter_(std::move(filter))
        , formats_(formats) {}

    // A line a change, the fields apart by two spaces; returns how many.
    long long writeText(std::ostream& out) const;
    // A row a change, in the export's CSV form.
    void writeCsv(std::ostream& out) const;

private:
    // Number, time, address, what happened, kind, id, changed fields.
    std::vector<std::string> fields(const HistoryEntry& entry) const;

    storage::SqlConnection& sql_;
    HistoryFilter filter_;
    const ServerFormats& formats_;
};

} // namespace journal::history
