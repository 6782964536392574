#include "kept/KeptJournal.h"

#include "kept/JournalCache.h"
#include "kept/KeptOrders.h"
#include "kept/RecordWriter.h"
#include "kept/ServiceRowRelay.h"
#include "kept/Tuning.h"

#include <algorithm>
#include <iterator>

namespace journal::kept {
namespace {

using storage::JournalStore;
using storage::RecordId;
using storage::ServiceColumn;
using storage::ServiceRow;

auto reader(JournalStore& store, bool descending) {
    return [&store, descending](const ServiceRowVisitor& visit) { store.visitServices(descending, visit); };
}

// A journal written afresh: its records to keep, the order of the column asked (none for the numbers') and the
// positions of that order.
struct WrittenJournal {
    std::shared_ptr<KeptRecords> records;
    std::shared_ptr<JournalOrder> column;
    JournalCache::Order positions;
};

// Reads the journal, writes its records into `text` to be kept, and writes them into `out` in `order`: in the order
// of the numbers each as it is read; in another, read in the order of the numbers (which needs no sort), sorted by
// their keys and copied out.
WrittenJournal writtenAfresh(JournalStore& store, RecordWriter& writer, JsonWriter& out, ServiceOrder order,
                             JsonText text, std::string state) {
    const bool byNumber = order.column == ServiceColumn::Id;
    std::vector<KeptRecord> records;
    auto column = byNumber ? nullptr : std::make_shared<JournalOrder>(order.column);
    relayServiceRows(reader(store, byNumber && order.descending), [&](const ServiceRow& service) {
        const TextPlace place = writer.keep(text, service);
        records.push_back({service.id, 0, place});
        if (byNumber)
            out.written(std::string_view(text.pieces().back()).substr(place.offset));
        else
            column->add(service);
    });
    if (byNumber && order.descending)
        std::reverse(records.begin(), records.end()); // kept in the order of the numbers
    WrittenJournal written{
        KeptRecords::written(std::move(state), KeptText(std::move(text)), std::move(records)), std::move(column), {}};
    if (byNumber) {
        written.positions = numberOrder(written.records->records.size(), order.descending);
    } else {
        written.column->sort();
        written.positions = positionsIn(*written.column, written.records->records, order.descending);
        copyOut(out, *written.records, written.positions);
    }
    return written;
}

// Whether what changed since a kept state is better read and written afresh than followed record by record.
bool readAfresh(const std::optional<std::vector<RecordId>>& changed, std::size_t records) {
    return !changed || changed->size() > std::max(records / Tuning::changedShareReadAfresh, Tuning::fewChangedRecords);
}

// Whether kept texts are better copied into one before the next change is followed.
bool grownStale(const KeptRecords& records) {
    return records.staleBytes > std::max(records.textBytes() / Tuning::staleTextShare, Tuning::fewStaleTextBytes) ||
           records.texts.size() >= Tuning::mostGenerations;
}

// `column` in its order, its keys copied into one store once too many of them or of their stores are stale.
JournalCache::SharedOrder sorted(std::shared_ptr<JournalOrder> column) {
    column->sort();
    if (column->generations() >= Tuning::mostGenerations ||
        column->staleKeys() > std::max(column->size() / Tuning::staleKeyShare, Tuning::fewStaleKeys))
        return std::make_shared<JournalOrder>(column->compacted());
    return column;
}

// `before` brought up to date by `changes`, one after another: each record as the last of them to touch it left it.
std::shared_ptr<JournalOrder> followed(const JournalOrder& before, const JournalCache::Changes& changes) {
    // From the latest back; the rows point into the changes, which the caller holds.
    std::vector<RecordId> changed;
    std::vector<ServiceRow> rows;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        (*change)->rows.visit([&](const ServiceRow& service) {
            if (!std::binary_search(changed.begin(), changed.end(), service.id))
                rows.push_back(service);
        });
        std::vector<RecordId> both;
        std::set_union(changed.begin(), changed.end(), (*change)->changed.begin(), (*change)->changed.end(),
                       std::back_inserter(both));
        changed = std::move(both);
    }
    auto column = std::make_shared<JournalOrder>(before, changed);
    for (const ServiceRow& service : rows)
        column->add(service);
    return column;
}

// Whether the journal goes out as its compressed blocks: in the order of the numbers, to a client that takes gzip,
// when long enough to gain by keeping it compressed.
bool sendsCompressedBlocks(const JsonWriter& out, ServiceOrder order, const KeptRecords& records) {
    return out.writesGzip() && order.column == ServiceColumn::Id && !order.descending &&
           records.textBytes() >= Tuning::compressedBlockBytes;
}

// One answer's way through the kept journal.
class Answering {
public:
    Answering(JournalCache& cache, JournalStore& store, const ServerFormats& formats)
        : cache_(cache)
        , store_(store)
        , formats_(formats) {}

    void write(JsonWriter& out, ServiceOrder order, const std::string& state) {
        JournalCache::Found kept = cache_.find(state, order);
        if (kept.records && kept.records->state != state)
            kept.records = updated(std::move(kept.records), state);
        if (kept.records && sendsCompressedBlocks(out, order, *kept.records)) {
            cache_.keepCompressed(CompressedBlocks::write(out, *kept.records, cache_.compressed(state).get()));
        } else if (kept.order) {
            copyOut(out, *kept.records, *kept.order);
        } else if (kept.records) {
            // The records are written already: only a new order of them is needed.
            JournalCache::ColumnOrder column;
            JournalCache::Order positions;
            if (order.column == ServiceColumn::Id) {
                positions = numberOrder(kept.records->records.size(), order.descending);
            } else {
                column = {state, updatedOrder(order.column, kept.column, state)};
                positions = positionsIn(*column.order, kept.records->records, order.descending);
            }
            copyOut(out, *kept.records, positions);
            cache_.keepOrder(state, order, std::move(positions), std::move(column));
        } else {
            RecordWriter writer(store_.repairmen({}), formats_);
            WrittenJournal written = writtenAfresh(store_, writer, out, order, cache_.roomForJournal(), state);
            cache_.keep(written.records);
            cache_.keepOrder(state, order, std::move(written.positions), {state, std::move(written.column)});
        }
    }

private:
    // `kept`, of another state, brought to `state` by writing again the records changed since, and kept with the
    // change; none when the journal is better written afresh.
    JournalCache::Reading updated(JournalCache::Reading kept, const std::string& state) {
        auto changed = store_.changedServices(kept->state);
        if (readAfresh(changed, kept->records.size())) {
            cache_.release(std::move(kept));
            return {};
        }
        std::shared_ptr<KeptRecords> compacted;
        if (grownStale(*kept)) {
            auto alone = cache_.takeAlone(std::move(kept));
            if (!alone)
                return {}; // others read it: it is read afresh, not held twice
            compacted = std::move(*alone).copiedIntoOne();
        }
        const KeptRecords& base = compacted ? *compacted : *kept;
        JsonText text;
        RecordWriter writer(store_.repairmen({}), formats_);
        std::vector<KeptRecord> rewritten;
        // The rows are kept for the orders of the columns, which follow when they are next asked for.
        auto change = std::make_shared<JournalCache::Change>();
        // Written on a thread of their own while the next are read: a renamed workshop brings thousands.
        relayServiceRows([&](const ServiceRowVisitor& read) { store_.visitServices(*changed, read); },
                         [&](const ServiceRow& service) {
                             rewritten.push_back({service.id, 0, writer.keep(text, service)});
                             change->rows.add(service);
                         });
        auto next = base.updated(state, *changed, KeptText(std::move(text)), std::move(rewritten));
        if (const auto blocks = cache_.compressed(base.state))
            cache_.keepCompressed(blocks->followed(state, *changed));
        change->rows.shrinkToFit();
        change->from = base.state;
        change->to = state;
        change->changed = std::move(*changed);
        cache_.keepChange(std::move(change));
        return cache_.keep(std::move(next));
    }

    // The order of `column` at `state`: `kept` brought up to date by the changes kept since or else by the records
    // the database says changed, or made afresh.
    JournalCache::SharedOrder updatedOrder(ServiceColumn column, const JournalCache::ColumnOrder& kept,
                                           const std::string& state) {
        if (kept.order && kept.state == state)
            return kept.order;
        std::shared_ptr<JournalOrder> order;
        if (kept.order) {
            if (const auto changes = cache_.changesBetween(kept.state, state); !changes.empty()) {
                order = followed(*kept.order, changes);
            } else if (const auto changed = store_.changedServices(kept.state);
                       !readAfresh(changed, kept.order->size())) {
                order = std::make_shared<JournalOrder>(*kept.order, *changed);
                store_.visitServices(*changed, [&](const ServiceRow& service) { order->add(service); });
            }
        }
        if (!order) {
            order = std::make_shared<JournalOrder>(column);
            store_.visitServices(false, [&](const ServiceRow& service) { order->add(service); });
        }
        return sorted(std::move(order));
    }

    JournalCache& cache_;
    JournalStore& store_;
    const ServerFormats& formats_;
};

} // namespace

KeptJournal::KeptJournal(const ServerFormats& formats)
    : formats_(formats)
    , cache_(std::make_unique<JournalCache>()) {}

KeptJournal::~KeptJournal() = default;

void KeptJournal::write(JournalStore& store, JsonWriter& out, ServiceOrder order) {
    if (const auto state = store.journalState())
        Answering(*cache_, store, formats_).write(out, order, state->token);
    else
        writeJournal(store, formats_, out, order);
}

void writeJournal(JournalStore& store, const ServerFormats& formats, JsonWriter& out, ServiceOrder order) {
    RecordWriter writer(store.repairmen({}), formats);
    if (order.column == ServiceColumn::Id)
        relayServiceRows(reader(store, order.descending),
                         [&](const ServiceRow& service) { writer.write(out, service); });
    else
        writtenAfresh(store, writer, out, order, JsonText(), {});
}

} // namespace journal::kept
